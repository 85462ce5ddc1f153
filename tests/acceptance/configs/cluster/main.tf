# The smallest dedicated cluster on AWS; the change turns on cloud backups.
variable "backups" {
  type    = bool
  default = false
}

resource "korvaneombrix_project" "p" {
  name   = "${var.prefix}-cluster"
  org_id = var.org_id
}

resource "korvaneombrix_cluster" "c" {
  project_id                  = korvaneombrix_project.p.id
  name                        = "${var.prefix}-c"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
  provider_region_name        = "US_EAST_1"
  provider_backup_enabled     = var.backups
}
