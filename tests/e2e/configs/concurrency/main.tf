# Forty objects of every kind but peerings, spread over eight projects, so that the host's default
# parallelism applies many of them at once: 8 projects, 8 whitelists, 14 database users,
# 4 network containers, 2 private IP modes, 2 encryption-at-rest settings and 2 clusters.
resource "korvaneombrix_project" "p" {
  count  = 8
  name   = "concurrency-${count.index}"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_project_ip_whitelist" "w" {
  count      = 8
  project_id = korvaneombrix_project.p[count.index].id

  whitelist {
    cidr_block = "10.${count.index}.0.0/16"
    comment    = "network ${count.index}"
  }

  whitelist {
    ip_address = "192.0.2.${count.index + 10}"
    comment    = "host ${count.index}"
  }
}

resource "korvaneombrix_database_user" "u" {
  count         = 14
  project_id    = korvaneombrix_project.p[count.index % 8].id
  username      = "user-${count.index}"
  password      = "pw-${count.index}-concurrency"
  database_name = "admin"

  roles {
    role_name     = "readWrite"
    database_name = "db${count.index}"
  }
}

resource "korvaneombrix_network_container" "c" {
  count             = 4
  project_id        = korvaneombrix_project.p[count.index].id
  ombrix_cidr_block = "192.168.240.0/21"
  provider_name     = "AWS"
  region_name       = "US_EAST_1"
}

resource "korvaneombrix_private_ip_mode" "m" {
  count      = 2
  project_id = korvaneombrix_project.p[4 + count.index].id
  enabled    = true
}

resource "korvaneombrix_encryption_at_rest" "e" {
  count      = 2
  project_id = korvaneombrix_project.p[6 + count.index].id

  aws_kms = {
    enabled                = true
    access_key_id          = "AKIAEXAMPLEKEYID000${count.index}"
    secret_access_key      = "concurrency-secret-${count.index}"
    customer_master_key_id = "arn:aws:kms:us-east-1:123456789012:key/key-${count.index}"
    region                 = "us-east-1"
  }
}

# Clusters in projects without containers: a running cluster would hold a container of its region.
resource "korvaneombrix_cluster" "k" {
  count                       = 2
  project_id                  = korvaneombrix_project.p[4 + count.index].id
  name                        = "cluster-${count.index}"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
}
