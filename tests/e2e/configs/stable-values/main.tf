# Values the service keeps across an update stay known in its plan: a cluster's identifier and
# addresses when its size changes, a container's and its peering's identifiers when the
# container's CIDR block changes (which replaces nothing).
resource "korvaneombrix_project" "stable" {
  name   = "stable-values"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_cluster" "stable" {
  project_id                  = korvaneombrix_project.stable.id
  name                        = "stable"
  provider_name               = "AWS"
  provider_instance_size_name = var.instance_size
  provider_region_name        = "US_WEST_2"
}

resource "korvaneombrix_network_container" "stable" {
  project_id        = korvaneombrix_project.stable.id
  ombrix_cidr_block = var.cidr_block
  provider_name     = "AWS"
  region_name       = "US_EAST_1"
}

resource "korvaneombrix_network_peering" "stable" {
  project_id             = korvaneombrix_project.stable.id
  container_id           = korvaneombrix_network_container.stable.container_id
  provider_name          = "AWS"
  accepter_region_name   = "us-east-1"
  aws_account_id         = "123456789012"
  vpc_id                 = "vpc-0a1b2c3d4e5f67890"
  route_table_cidr_block = "10.40.0.0/16"
}

variable "instance_size" {
  type    = string
  default = "M10"
}

variable "cidr_block" {
  type    = string
  default = "10.8.0.0/21"
}

output "cluster_id" {
  value = korvaneombrix_cluster.stable.cluster_id
}

output "srv_address" {
  value = korvaneombrix_cluster.stable.srv_address
}

output "container_id" {
  value = korvaneombrix_network_container.stable.container_id
}

output "peer_id" {
  value = korvaneombrix_network_peering.stable.peer_id
}
