# Every attribute that names a region, each written in a spelling of the variables: the
# service's form (US_EAST_1; us-east-1 for a peering's accepter region) or another one that
# names the same region. A new spelling updates nothing at the service; a new region does.
resource "korvaneombrix_project" "regions" {
  name   = "region-spellings"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_cluster" "regions" {
  project_id                  = korvaneombrix_project.regions.id
  name                        = "regions"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
  provider_region_name        = var.cluster_region
  cluster_type                = "REPLICASET"

  replication_specs {
    num_shards = 1

    regions_config {
      region_name     = var.cluster_region
      electable_nodes = 3
      priority        = 7
    }
  }
}

# A container of its own, whose region may change (nothing uses it).
resource "korvaneombrix_network_container" "aws" {
  project_id        = korvaneombrix_project.regions.id
  ombrix_cidr_block = "10.8.0.0/21"
  provider_name     = "AWS"
  region_name       = var.container_region
}

resource "korvaneombrix_network_container" "azure" {
  project_id        = korvaneombrix_project.regions.id
  ombrix_cidr_block = "192.168.208.0/21"
  provider_name     = "AZURE"
  region            = var.azure_region
}

# The peering's container sits in a region of its own.
resource "korvaneombrix_network_container" "peered" {
  project_id        = korvaneombrix_project.regions.id
  ombrix_cidr_block = "10.16.0.0/21"
  provider_name     = "AWS"
  region_name       = "CA_CENTRAL_1"
}

resource "korvaneombrix_network_peering" "aws" {
  project_id             = korvaneombrix_project.regions.id
  container_id           = korvaneombrix_network_container.peered.container_id
  provider_name          = "AWS"
  accepter_region_name   = var.accepter_region
  aws_account_id         = "123456789012"
  vpc_id                 = "vpc-0a1b2c3d4e5f67890"
  route_table_cidr_block = "10.40.0.0/16"
}

resource "korvaneombrix_encryption_at_rest" "kms" {
  project_id = korvaneombrix_project.regions.id

  aws_kms = {
    enabled                = true
    access_key_id          = "AKIAE2EREGIONS"
    secret_access_key      = "e2e-region-secret-Qx7"
    customer_master_key_id = "arn:aws:kms:us-east-1:123456789012:key/regions"
    region                 = var.kms_region
  }
}

variable "cluster_region" {
  type    = string
  default = "us-west-2"
}

variable "container_region" {
  type    = string
  default = "us-east-1"
}

variable "azure_region" {
  type    = string
  default = "us_east_2"
}

variable "accepter_region" {
  type    = string
  default = "US_EAST_1"
}

variable "kms_region" {
  type    = string
  default = "us-east-1"
}

output "cluster_region" {
  value = korvaneombrix_cluster.regions.provider_region_name
}

output "peer_region" {
  value = korvaneombrix_network_peering.aws.accepter_region_name
}
