# Finds the restore jobs of a cluster's snapshots. Each result's display name is the job's
# identifier; its identity, the project's identifier, the cluster's name and the job's
# identifier, is the korvaneombrix_cloud_provider_snapshot_restore_job resource's.
#
# Here: the restore jobs of the cluster `orders`.
variable "project_id" {
  description = "Identifier of the project that holds the cluster."
  type        = string
}

list "korvaneombrix_cloud_provider_snapshot_restore_job" "orders" {
  provider = korvaneombrix

  config {
    project_id   = var.project_id
    cluster_name = "orders"
  }
}
