# A restore job is imported by {project_id}-{cluster_name}-{job_id}, or by the `id` the state
# shows. Project and job IDs hold no hyphen, so a cluster name may.
terraform import korvaneombrix_cloud_provider_snapshot_restore_job.download 5f0a0d0e0c0b0a0908070606-source-5f0a0d0e0c0b0a0908070611
