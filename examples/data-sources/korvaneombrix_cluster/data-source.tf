# Reads one cluster of a project by name.
resource "korvaneombrix_project" "example" {
  name   = "cluster-read-example"
  org_id = var.org_id
}

resource "korvaneombrix_cluster" "example" {
  project_id                  = korvaneombrix_project.example.id
  name                        = "analytics"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
  provider_region_name        = "EU_WEST_1"
}

data "korvaneombrix_cluster" "example" {
  project_id = korvaneombrix_cluster.example.project_id
  name       = korvaneombrix_cluster.example.name
}

output "state" {
  value = data.korvaneombrix_cluster.example.state_name
}

output "region" {
  value = data.korvaneombrix_cluster.example.provider_region_name
}
