# A restore job is imported by its identity, the project's identifier, the cluster's name and
# the job's identifier, with an `import` block (OpenTofu 1.12 and terraform 1.12 and later).
import {
  to = korvaneombrix_cloud_provider_snapshot_restore_job.download
  identity = {
    project_id              = "5f0a0d0e0c0b0a0908070606"
    cluster_name            = "source"
    snapshot_restore_job_id = "5f0a0d0e0c0b0a0908070611"
  }
}
