# A cluster with an on-demand snapshot, a download restore job of that snapshot, and the four
# data sources that read them back.
resource "korvaneombrix_project" "backup" {
  name   = "snapshot-restore"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_cluster" "source" {
  project_id                  = korvaneombrix_project.backup.id
  name                        = "source"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
  provider_region_name        = "US_EAST_1"
  provider_backup_enabled     = true
}

resource "korvaneombrix_cloud_provider_snapshot" "nightly" {
  project_id        = korvaneombrix_cluster.source.project_id
  cluster_name      = korvaneombrix_cluster.source.name
  description       = var.description
  retention_in_days = 3
}

resource "korvaneombrix_cloud_provider_snapshot_restore_job" "download" {
  project_id   = korvaneombrix_cloud_provider_snapshot.nightly.project_id
  cluster_name = korvaneombrix_cloud_provider_snapshot.nightly.cluster_name
  snapshot_id  = korvaneombrix_cloud_provider_snapshot.nightly.snapshot_id

  delivery_type = {
    download = true
  }
}

data "korvaneombrix_cloud_provider_snapshot" "nightly" {
  project_id   = korvaneombrix_cloud_provider_snapshot.nightly.project_id
  cluster_name = korvaneombrix_cloud_provider_snapshot.nightly.cluster_name
  snapshot_id  = korvaneombrix_cloud_provider_snapshot.nightly.snapshot_id
}

data "korvaneombrix_cloud_provider_snapshots" "all" {
  project_id   = korvaneombrix_cloud_provider_snapshot.nightly.project_id
  cluster_name = korvaneombrix_cloud_provider_snapshot.nightly.cluster_name
}

data "korvaneombrix_cloud_provider_snapshot_restore_job" "download" {
  project_id   = korvaneombrix_cloud_provider_snapshot_restore_job.download.project_id
  cluster_name = korvaneombrix_cloud_provider_snapshot_restore_job.download.cluster_name
  job_id       = korvaneombrix_cloud_provider_snapshot_restore_job.download.snapshot_restore_job_id
}

data "korvaneombrix_cloud_provider_snapshot_restore_jobs" "all" {
  project_id   = korvaneombrix_cloud_provider_snapshot_restore_job.download.project_id
  cluster_name = korvaneombrix_cloud_provider_snapshot_restore_job.download.cluster_name
}

output "snapshot_status" {
  value = data.korvaneombrix_cloud_provider_snapshot.nightly.status
}

output "snapshot_count" {
  value = data.korvaneombrix_cloud_provider_snapshots.all.total_count
}

output "download_type" {
  value = data.korvaneombrix_cloud_provider_snapshot_restore_job.download.delivery_type
}

output "restore_job_ids" {
  value = [for j in data.korvaneombrix_cloud_provider_snapshot_restore_jobs.all.results : j.id]
}
