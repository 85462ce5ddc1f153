# A Korvane database cluster of a project on AWS, GCP or Azure: its size, its zones and
# regions, its BI connector and its process arguments. Create and update wait until the
# cluster is ready.
#
# Here: a three-node AWS replica set in one zone, with the BI connector on and two process
# arguments.
resource "korvaneombrix_project" "example" {
  name   = "cluster-example"
  org_id = var.org_id
}

resource "korvaneombrix_cluster" "example" {
  project_id            = korvaneombrix_project.example.id
  name                  = "example-cluster"
  cluster_type          = "REPLICASET"
  korvane_major_version = "4.0"

  provider_name               = "AWS"
  provider_instance_size_name = "M10"
  provider_region_name        = "US_EAST_1"

  replication_specs {
    num_shards = 1
    zone_name  = "Zone 1"

    regions_config {
      region_name     = "us-east-1"
      electable_nodes = 3
      priority        = 7
    }
  }

  bi_connector = {
    enabled         = true
    read_preference = "secondary"
  }

  advanced_configuration = {
    javascript_enabled = false
    oplog_size_mb      = var.oplog_size_mb
  }

  timeouts {
    create = "90m"
    delete = "45m"
  }
}

output "connection_address" {
  value = korvaneombrix_cluster.example.srv_address
}

output "zone_id" {
  value = korvaneombrix_cluster.example.replication_specs[0].id
}
