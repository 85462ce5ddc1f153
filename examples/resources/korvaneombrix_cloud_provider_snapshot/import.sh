# A snapshot is imported by {project_id}-{cluster_name}-{snapshot_id}: the text is split at
# its first two hyphens, so a cluster name with a hyphen cannot be imported this way.
terraform import korvaneombrix_cloud_provider_snapshot.example 5f0a0d0e0c0b0a0908070606-example-5f0a0d0e0c0b0a0908070610
