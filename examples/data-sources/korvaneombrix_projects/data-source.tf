# Lists every project the key pair can see.
resource "korvaneombrix_project" "example" {
  name   = "list-example"
  org_id = var.org_id
}

data "korvaneombrix_projects" "all" {
  depends_on = [korvaneombrix_project.example]
}

output "project_names" {
  value = [for p in data.korvaneombrix_projects.all.results : p.name]
}

output "project_total" {
  value = data.korvaneombrix_projects.all.total_count
}
