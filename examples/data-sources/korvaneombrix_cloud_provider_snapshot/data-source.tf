# One snapshot of a cluster, by its ID.
data "korvaneombrix_cloud_provider_snapshot" "example" {
  project_id   = var.project_id
  cluster_name = var.cluster_name
  snapshot_id  = var.snapshot_id
}

output "snapshot_status" {
  value = data.korvaneombrix_cloud_provider_snapshot.example.status
}
