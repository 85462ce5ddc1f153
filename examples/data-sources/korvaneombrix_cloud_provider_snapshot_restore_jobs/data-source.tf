# Every restore job of a cluster, cancelled ones included.
data "korvaneombrix_cloud_provider_snapshot_restore_jobs" "example" {
  project_id   = var.project_id
  cluster_name = var.cluster_name
}

output "open_restore_jobs" {
  value = [for j in data.korvaneombrix_cloud_provider_snapshot_restore_jobs.example.results : j.id if !j.cancelled]
}
