# A network container: the project's own network on one cloud provider (AWS,
# GCP or Azure), to which network peering connections attach. This one is on AWS.
resource "korvaneombrix_project" "example" {
  name   = "container-example"
  org_id = var.org_id
}

resource "korvaneombrix_network_container" "example" {
  project_id        = korvaneombrix_project.example.id
  ombrix_cidr_block = var.cidr_block
  provider_name     = "AWS"
  region_name       = "US_EAST_1"
}

output "container_id" {
  value = korvaneombrix_network_container.example.container_id
}
