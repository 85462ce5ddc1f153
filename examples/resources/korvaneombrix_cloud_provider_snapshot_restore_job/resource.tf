# A job that restores a cloud-provider snapshot of a cluster, either into a target cluster
# (automated) or as a download offered at the addresses in `delivery_url`. Create waits
# until a download job offers its address.
#
# Here: a snapshot offered for download, and the same snapshot restored into a second
# cluster.
resource "korvaneombrix_project" "example" {
  name   = "restore-example"
  org_id = var.org_id
}

resource "korvaneombrix_cluster" "source" {
  project_id                  = korvaneombrix_project.example.id
  name                        = "source"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
  provider_region_name        = "US_EAST_1"
  provider_backup_enabled     = true
}

resource "korvaneombrix_cluster" "target" {
  project_id                  = korvaneombrix_project.example.id
  name                        = "target"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
  provider_region_name        = "US_EAST_1"
}

resource "korvaneombrix_cloud_provider_snapshot" "example" {
  project_id        = korvaneombrix_cluster.source.project_id
  cluster_name      = korvaneombrix_cluster.source.name
  description       = "restore source"
  retention_in_days = 1
}

# A download job: the snapshot's download addresses appear in delivery_url. Destroying the
# job cancels it.
resource "korvaneombrix_cloud_provider_snapshot_restore_job" "download" {
  project_id   = korvaneombrix_cloud_provider_snapshot.example.project_id
  cluster_name = korvaneombrix_cloud_provider_snapshot.example.cluster_name
  snapshot_id  = korvaneombrix_cloud_provider_snapshot.example.snapshot_id

  delivery_type = {
    download = true
  }
}

# An automated restore into another cluster. It cannot be cancelled: destroying it only
# removes it from the state.
resource "korvaneombrix_cloud_provider_snapshot_restore_job" "automated" {
  project_id   = korvaneombrix_cloud_provider_snapshot.example.project_id
  cluster_name = korvaneombrix_cloud_provider_snapshot.example.cluster_name
  snapshot_id  = korvaneombrix_cloud_provider_snapshot.example.snapshot_id

  delivery_type = {
    automated           = true
    target_cluster_name = korvaneombrix_cluster.target.name
    target_project_id   = korvaneombrix_cluster.target.project_id
  }
}

output "download_urls" {
  value = korvaneombrix_cloud_provider_snapshot_restore_job.download.delivery_url
}
