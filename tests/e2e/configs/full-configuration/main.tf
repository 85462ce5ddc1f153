# One object of every type, as a production project holds them: the project and its whitelist,
# three users, a cluster on AWS over two regions, network containers with AWS, GCP and Azure
# peerings in private IP mode, encryption at rest with an AWS KMS key, a snapshot offered for
# download, and data sources read into outputs. The first apply must converge: the plan after
# it is empty.
resource "korvaneombrix_project" "prod" {
  name   = "full-configuration"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_project_ip_whitelist" "office" {
  project_id = korvaneombrix_project.prod.id

  whitelist {
    cidr_block = "10.1.0.0/16"
    comment    = "office network"
  }

  whitelist {
    ip_address = "192.0.2.10"
    comment    = "build server"
  }
}

resource "korvaneombrix_database_user" "app" {
  project_id    = korvaneombrix_project.prod.id
  username      = "app"
  password      = var.password
  database_name = "admin"

  roles {
    role_name     = "readWrite"
    database_name = "orders"
  }
}

resource "korvaneombrix_database_user" "reporting" {
  project_id    = korvaneombrix_project.prod.id
  username      = "reporting"
  password      = var.password
  database_name = "admin"

  roles {
    role_name     = "read"
    database_name = "orders"
  }

  roles {
    role_name       = "read"
    database_name   = "catalog"
    collection_name = "products"
  }
}

resource "korvaneombrix_database_user" "admin" {
  project_id    = korvaneombrix_project.prod.id
  username      = "ops-admin"
  password      = var.password
  database_name = "admin"

  roles {
    role_name     = "readWriteAnyDatabase"
    database_name = "admin"
  }
}

resource "korvaneombrix_cluster" "orders" {
  project_id              = korvaneombrix_project.prod.id
  name                    = "orders-prod"
  cluster_type            = "REPLICASET"
  korvane_major_version   = "4.0"
  provider_backup_enabled = true

  provider_name               = "AWS"
  provider_instance_size_name = "M30"
  provider_region_name        = "US_EAST_1"

  replication_specs {
    num_shards = 1
    zone_name  = "Zone 1"

    regions_config {
      region_name     = "US_EAST_1"
      electable_nodes = 3
      priority        = 7
    }

    regions_config {
      region_name     = "US_WEST_2"
      electable_nodes = 2
      priority        = 6
    }
  }

  advanced_configuration = {
    javascript_enabled           = false
    minimum_enabled_tls_protocol = "TLS1_2"
    no_table_scan                = false
    oplog_size_mb                = 2048
  }

  timeouts {
    create = "90m"
    update = "60m"
    delete = "45m"
  }
}

resource "korvaneombrix_network_container" "aws" {
  project_id        = korvaneombrix_project.prod.id
  ombrix_cidr_block = "192.168.240.0/21"
  provider_name     = "AWS"
  region_name       = "US_EAST_1"
}

resource "korvaneombrix_network_container" "gcp" {
  project_id        = korvaneombrix_project.prod.id
  ombrix_cidr_block = "192.168.192.0/18"
  provider_name     = "GCP"
}

resource "korvaneombrix_network_container" "azure" {
  project_id        = korvaneombrix_project.prod.id
  ombrix_cidr_block = "192.168.208.0/21"
  provider_name     = "AZURE"
  region            = "US_EAST_2"
}

resource "korvaneombrix_network_peering" "aws" {
  project_id             = korvaneombrix_project.prod.id
  container_id           = korvaneombrix_network_container.aws.container_id
  provider_name          = "AWS"
  accepter_region_name   = "us-east-1"
  aws_account_id         = "123456789012"
  vpc_id                 = "vpc-0a1b2c3d4e5f67890"
  route_table_cidr_block = "10.10.0.0/16"
}

resource "korvaneombrix_network_peering" "gcp" {
  project_id     = korvaneombrix_project.prod.id
  container_id   = korvaneombrix_network_container.gcp.container_id
  provider_name  = "GCP"
  gcp_project_id = "customer-project"
  network_name   = "customer-network"
}

resource "korvaneombrix_network_peering" "azure" {
  project_id            = korvaneombrix_project.prod.id
  container_id          = korvaneombrix_network_container.azure.container_id
  provider_name         = "AZURE"
  ombrix_cidr_block     = korvaneombrix_network_container.azure.ombrix_cidr_block
  azure_directory_id    = "35f7b8a2-0000-4000-8000-000000000001"
  azure_subscription_id = "35f7b8a2-0000-4000-8000-000000000002"
  resource_group_name   = "customer-rg"
  vnet_name             = "customer-vnet"
}

resource "korvaneombrix_private_ip_mode" "prod" {
  project_id = korvaneombrix_project.prod.id
  enabled    = true
  depends_on = [
    korvaneombrix_network_peering.aws,
    korvaneombrix_network_peering.gcp,
    korvaneombrix_network_peering.azure,
  ]
}

resource "korvaneombrix_encryption_at_rest" "prod" {
  project_id = korvaneombrix_project.prod.id

  aws_kms = {
    enabled                = true
    access_key_id          = "AKIAIOSFODNN7EXAMPLE"
    secret_access_key      = var.aws_secret_access_key
    customer_master_key_id = "arn:aws:kms:us-east-1:123456789012:key/prod-key"
    region                 = "us-east-1"
  }
}

resource "korvaneombrix_cloud_provider_snapshot" "before_release" {
  project_id        = korvaneombrix_cluster.orders.project_id
  cluster_name      = korvaneombrix_cluster.orders.name
  description       = "before release"
  retention_in_days = 7
}

resource "korvaneombrix_cloud_provider_snapshot_restore_job" "download" {
  project_id   = korvaneombrix_cloud_provider_snapshot.before_release.project_id
  cluster_name = korvaneombrix_cloud_provider_snapshot.before_release.cluster_name
  snapshot_id  = korvaneombrix_cloud_provider_snapshot.before_release.snapshot_id

  delivery_type = {
    download = true
  }
}

data "korvaneombrix_project" "prod" {
  name = korvaneombrix_project.prod.name
}

data "korvaneombrix_projects" "all" {
  depends_on = [korvaneombrix_project.prod]
}

data "korvaneombrix_database_user" "app" {
  project_id = korvaneombrix_database_user.app.project_id
  username   = korvaneombrix_database_user.app.username
}

data "korvaneombrix_database_users" "all" {
  project_id = korvaneombrix_project.prod.id
  depends_on = [
    korvaneombrix_database_user.app,
    korvaneombrix_database_user.reporting,
    korvaneombrix_database_user.admin,
  ]
}

data "korvaneombrix_cluster" "orders" {
  project_id = korvaneombrix_cluster.orders.project_id
  name       = korvaneombrix_cluster.orders.name
}

data "korvaneombrix_clusters" "all" {
  project_id = korvaneombrix_cluster.orders.project_id
}

data "korvaneombrix_network_containers" "all" {
  project_id = korvaneombrix_project.prod.id
  depends_on = [
    korvaneombrix_network_peering.aws,
    korvaneombrix_network_peering.gcp,
    korvaneombrix_network_peering.azure,
  ]
}

data "korvaneombrix_network_peerings" "all" {
  project_id = korvaneombrix_project.prod.id
  depends_on = [
    korvaneombrix_network_peering.aws,
    korvaneombrix_network_peering.gcp,
    korvaneombrix_network_peering.azure,
  ]
}

data "korvaneombrix_cloud_provider_snapshots" "all" {
  project_id   = korvaneombrix_cloud_provider_snapshot.before_release.project_id
  cluster_name = korvaneombrix_cloud_provider_snapshot.before_release.cluster_name
}

data "korvaneombrix_cloud_provider_snapshot_restore_job" "download" {
  project_id   = korvaneombrix_cloud_provider_snapshot_restore_job.download.project_id
  cluster_name = korvaneombrix_cloud_provider_snapshot_restore_job.download.cluster_name
  job_id       = korvaneombrix_cloud_provider_snapshot_restore_job.download.snapshot_restore_job_id
}

output "project_id" {
  value = data.korvaneombrix_project.prod.id
}

output "project_names" {
  value = sort([for p in data.korvaneombrix_projects.all.results : p.name])
}

output "usernames" {
  value = sort([for u in data.korvaneombrix_database_users.all.results : u.username])
}

output "app_roles" {
  value = length(data.korvaneombrix_database_user.app.roles)
}

output "cluster_state" {
  value = data.korvaneombrix_cluster.orders.state_name
}

output "cluster_regions" {
  value = sort([for r in korvaneombrix_cluster.orders.replication_specs[0].regions_config : r.region_name])
}

output "cluster_names" {
  value = [for c in data.korvaneombrix_clusters.all.results : c.name]
}

output "srv_address" {
  value = korvaneombrix_cluster.orders.srv_address
}

output "container_providers" {
  value = sort(data.korvaneombrix_network_containers.all.results[*].provider_name)
}

output "peering_providers" {
  value = sort(data.korvaneombrix_network_peerings.all.results[*].provider_name)
}

output "snapshot_count" {
  value = data.korvaneombrix_cloud_provider_snapshots.all.total_count
}

output "download_url" {
  value = korvaneombrix_cloud_provider_snapshot_restore_job.download.delivery_url
}

output "download_url_read_back" {
  value = data.korvaneombrix_cloud_provider_snapshot_restore_job.download.delivery_url
}
