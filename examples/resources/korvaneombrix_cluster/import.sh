# A cluster is imported by {project_id}-{name}, or by the `id` the state shows; the name may
# itself hold hyphens.
terraform import korvaneombrix_cluster.example 5f0a0d0e0c0b0a0908070606-example-cluster
