# One restore job of a cluster, by its ID.
data "korvaneombrix_cloud_provider_snapshot_restore_job" "example" {
  project_id   = var.project_id
  cluster_name = var.cluster_name
  job_id       = var.job_id
}

output "download_urls" {
  value = data.korvaneombrix_cloud_provider_snapshot_restore_job.example.delivery_url
}
