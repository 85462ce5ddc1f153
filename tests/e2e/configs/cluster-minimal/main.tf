# A cluster with nothing but the required settings: the zone layout, the BI connector and the
# process arguments are the service's.
resource "korvaneombrix_project" "bare" {
  name   = "cluster-minimal"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_cluster" "bare" {
  project_id                  = korvaneombrix_project.bare.id
  name                        = "bare"
  provider_name               = "AWS"
  provider_instance_size_name = var.instance_size
}

variable "instance_size" {
  description = "Instance size; a change updates the provider settings in place."
  type        = string
  default     = "M10"
}

output "zones" {
  value = length(korvaneombrix_cluster.bare.replication_specs)
}
