# Finds the snapshots of a cluster. Each result's display name is the snapshot's identifier; its
# identity, the project's identifier, the cluster's name and the snapshot's identifier, is the
# korvaneombrix_cloud_provider_snapshot resource's.
#
# Here: the snapshots of the cluster `orders`.
variable "project_id" {
  description = "Identifier of the project that holds the cluster."
  type        = string
}

list "korvaneombrix_cloud_provider_snapshot" "orders" {
  provider = korvaneombrix

  config {
    project_id   = var.project_id
    cluster_name = "orders"
  }
}
