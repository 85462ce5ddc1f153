# A network peering connection between a network container of the project and a network of
# the customer's own AWS, GCP or Azure account. Create waits until the connection is up.
#
# Here: a connection to a VPC of the customer's AWS account, with the project's
# private-IP-only mode on.
resource "korvaneombrix_project" "example" {
  name   = "peering-example"
  org_id = var.org_id
}

resource "korvaneombrix_network_container" "example" {
  project_id        = korvaneombrix_project.example.id
  ombrix_cidr_block = var.cidr_block
  provider_name     = "AWS"
  region_name       = "US_EAST_1"
}

resource "korvaneombrix_network_peering" "example" {
  project_id             = korvaneombrix_project.example.id
  container_id           = korvaneombrix_network_container.example.container_id
  provider_name          = "AWS"
  accepter_region_name   = "us-east-1"
  aws_account_id         = "123456789012"
  vpc_id                 = "vpc-0a1b2c3d4e5f67890"
  route_table_cidr_block = var.route_table_cidr_block
}

# Private IP only once the connection exists.
resource "korvaneombrix_private_ip_mode" "example" {
  project_id = korvaneombrix_project.example.id
  enabled    = var.private_ip_only
  depends_on = [korvaneombrix_network_peering.example]
}

output "peer_id" {
  value = korvaneombrix_network_peering.example.peer_id
}

output "connection_status" {
  value = korvaneombrix_network_peering.example.status_name
}
