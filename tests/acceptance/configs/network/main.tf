# A network container with an AWS peering and private IP mode; the change edits the peering's
# route table CIDR block.
variable "route_cidr" {
  type    = string
  default = "10.40.0.0/16"
}

# The AWS account and VPC the peering asks to join; a real run passes its own
# (TF_VAR_aws_account_id, TF_VAR_vpc_id, TF_VAR_route_cidr).
variable "aws_account_id" {
  type    = string
  default = "123456789012"
}

variable "vpc_id" {
  type    = string
  default = "vpc-0a1b2c3d4e5f67890"
}

resource "korvaneombrix_project" "p" {
  name   = "${var.prefix}-network"
  org_id = var.org_id
}

resource "korvaneombrix_network_container" "n" {
  project_id        = korvaneombrix_project.p.id
  ombrix_cidr_block = "192.168.240.0/21"
  provider_name     = "AWS"
  region_name       = "US_EAST_1"
}

resource "korvaneombrix_network_peering" "peer" {
  project_id             = korvaneombrix_project.p.id
  container_id           = korvaneombrix_network_container.n.container_id
  provider_name          = "AWS"
  accepter_region_name   = "us-east-1"
  aws_account_id         = var.aws_account_id
  vpc_id                 = var.vpc_id
  route_table_cidr_block = var.route_cidr
}

resource "korvaneombrix_private_ip_mode" "m" {
  project_id = korvaneombrix_project.p.id
  enabled    = true
  depends_on = [korvaneombrix_network_peering.peer]
}
