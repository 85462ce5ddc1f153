# A cluster that leaves the version, disk size and disk IOPS to the service and writes four of
# the seven process arguments, and a container beside it; the variables carry the values that
# a rename or a slip of the keyboard changes.
resource "korvaneombrix_project" "left_out" {
  name   = "cluster-left-out"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_cluster" "left_out" {
  project_id                  = korvaneombrix_project.left_out.id
  name                        = var.name
  cluster_type                = "REPLICASET"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
  provider_region_name        = var.region

  replication_specs {
    num_shards = 1

    regions_config {
      region_name     = var.zone_region
      electable_nodes = 3
      priority        = 7
    }
  }

  advanced_configuration = {
    javascript_enabled           = false
    minimum_enabled_tls_protocol = "TLS1_2"
    no_table_scan                = false
    oplog_size_mb                = var.oplog_size_mb
  }
}

resource "korvaneombrix_network_container" "left_out" {
  project_id        = korvaneombrix_project.left_out.id
  ombrix_cidr_block = var.cidr_block
  provider_name     = "AWS"
  region_name       = var.container_region
}

variable "name" {
  type    = string
  default = "analytics"
}

variable "region" {
  type    = string
  default = "US_EAST_1"
}

variable "zone_region" {
  type    = string
  default = "US_EAST_1"
}

variable "oplog_size_mb" {
  type    = number
  default = 2048
}

variable "cidr_block" {
  type    = string
  default = "10.8.0.0/21"
}

variable "container_region" {
  type    = string
  default = "US_WEST_2"
}

output "korvane_major_version" {
  value = korvaneombrix_cluster.left_out.korvane_major_version
}

output "disk_size_gb" {
  value = korvaneombrix_cluster.left_out.disk_size_gb
}

output "provider_disk_iops" {
  value = korvaneombrix_cluster.left_out.provider_disk_iops
}
