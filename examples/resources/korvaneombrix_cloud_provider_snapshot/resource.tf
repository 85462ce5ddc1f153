# An on-demand backup snapshot of a cluster. Creation waits until the service reports the
# snapshot complete (first check after five minutes; at most three hours unless `timeouts`
# says otherwise).
resource "korvaneombrix_project" "example" {
  name   = "snapshot-example"
  org_id = var.org_id
}

resource "korvaneombrix_cluster" "example" {
  project_id                  = korvaneombrix_project.example.id
  name                        = "snapshot-example"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
  provider_region_name        = "US_EAST_1"
  provider_backup_enabled     = true
}

resource "korvaneombrix_cloud_provider_snapshot" "example" {
  project_id        = korvaneombrix_cluster.example.project_id
  cluster_name      = korvaneombrix_cluster.example.name
  description       = "before the schema migration"
  retention_in_days = 7

  timeouts {
    create = "1h"
  }
}

output "snapshot_id" {
  value = korvaneombrix_cloud_provider_snapshot.example.snapshot_id
}
