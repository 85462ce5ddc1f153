# Every snapshot of a cluster.
data "korvaneombrix_cloud_provider_snapshots" "example" {
  project_id   = var.project_id
  cluster_name = var.cluster_name
}

output "completed_snapshot_ids" {
  value = [for s in data.korvaneombrix_cloud_provider_snapshots.example.results : s.id if s.status == "completed"]
}
