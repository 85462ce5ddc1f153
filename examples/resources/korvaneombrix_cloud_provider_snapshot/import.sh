# A snapshot is imported by {project_id}-{cluster_name}-{snapshot_id}, or by the `id` the
# state shows. Project and snapshot IDs hold no hyphen, so a cluster name may.
terraform import korvaneombrix_cloud_provider_snapshot.example 5f0a0d0e0c0b0a0908070606-example-5f0a0d0e0c0b0a0908070610
