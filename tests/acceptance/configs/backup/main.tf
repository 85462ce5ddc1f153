# A cluster with backups, an on-demand snapshot and a download restore job of it; the change
# edits the snapshot's description, which takes a new snapshot.
variable "description" {
  type    = string
  default = "acceptance"
}

resource "korvaneombrix_project" "p" {
  name   = "${var.prefix}-backup"
  org_id = var.org_id
}

resource "korvaneombrix_cluster" "c" {
  project_id                  = korvaneombrix_project.p.id
  name                        = "${var.prefix}-b"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
  provider_region_name        = "US_EAST_1"
  provider_backup_enabled     = true
}

resource "korvaneombrix_cloud_provider_snapshot" "s" {
  project_id        = korvaneombrix_cluster.c.project_id
  cluster_name      = korvaneombrix_cluster.c.name
  description       = var.description
  retention_in_days = 1
}

resource "korvaneombrix_cloud_provider_snapshot_restore_job" "j" {
  project_id   = korvaneombrix_cloud_provider_snapshot.s.project_id
  cluster_name = korvaneombrix_cloud_provider_snapshot.s.cluster_name
  snapshot_id  = korvaneombrix_cloud_provider_snapshot.s.snapshot_id

  delivery_type = {
    download = true
  }
}
