# A cluster whose zone layout changes: the service's zone identifiers are in the state from the
# create on, and a zone keeps its identifier, known in the plan, when it is renamed or another
# zone comes before it.
resource "korvaneombrix_project" "zones" {
  name   = "cluster-zones"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_cluster" "zones" {
  project_id                  = korvaneombrix_project.zones.id
  name                        = "zones"
  cluster_type                = "GEOSHARDED"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
  provider_region_name        = "US_EAST_1"

  dynamic "replication_specs" {
    for_each = var.west_zone ? ["West"] : []
    content {
      num_shards = 1
      zone_name  = replication_specs.value

      regions_config {
        region_name     = "us-west-2"
        electable_nodes = 3
        priority        = 7
      }
    }
  }

  replication_specs {
    num_shards = 1
    zone_name  = var.east_zone_name

    regions_config {
      region_name     = "us-east-1"
      electable_nodes = 3
      priority        = 7
    }
  }
}

variable "east_zone_name" {
  description = "Name of the eastern zone; a new name renames the zone in place."
  type        = string
  default     = "East"
}

variable "west_zone" {
  description = "Whether a western zone comes before the eastern one."
  type        = bool
  default     = false
}

output "zone_ids_assigned" {
  description = "Whether every zone holds the service's identifier."
  value       = alltrue([for z in korvaneombrix_cluster.zones.replication_specs : can(regex("^[0-9a-f]{24}$", z.id))])
}

output "east_zone_id" {
  value = one([for z in korvaneombrix_cluster.zones.replication_specs : z.id if z.zone_name == var.east_zone_name])
}
