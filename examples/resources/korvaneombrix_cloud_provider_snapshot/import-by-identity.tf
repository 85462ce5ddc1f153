# A snapshot is imported by its identity, the project's identifier, the cluster's name and the
# snapshot's identifier, with an `import` block (OpenTofu 1.12 and terraform 1.12 and later).
import {
  to = korvaneombrix_cloud_provider_snapshot.example
  identity = {
    project_id   = "5f0a0d0e0c0b0a0908070606"
    cluster_name = "example"
    snapshot_id  = "5f0a0d0e0c0b0a0908070610"
  }
}
