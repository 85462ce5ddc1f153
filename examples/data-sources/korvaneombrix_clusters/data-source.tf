# Lists the clusters of a project.
resource "korvaneombrix_project" "example" {
  name   = "clusters-list-example"
  org_id = var.org_id
}

resource "korvaneombrix_cluster" "example" {
  project_id                  = korvaneombrix_project.example.id
  name                        = "reporting"
  provider_name               = "GCP"
  provider_instance_size_name = "M10"
  provider_region_name        = "CENTRAL_US"
}

data "korvaneombrix_clusters" "all" {
  project_id = korvaneombrix_project.example.id

  depends_on = [korvaneombrix_cluster.example]
}

output "names" {
  value = [for c in data.korvaneombrix_clusters.all.results : c.name]
}

output "providers" {
  value = [for c in data.korvaneombrix_clusters.all.results : c.provider_name]
}
