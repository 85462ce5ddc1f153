# A project: the container of clusters, users and whitelist entries.
resource "korvaneombrix_project" "example" {
  name   = var.project_name
  org_id = var.org_id
}

output "project_id" {
  value = korvaneombrix_project.example.id
}

output "project_created" {
  value = korvaneombrix_project.example.created
}
