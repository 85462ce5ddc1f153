# Looks a project up by name.
resource "korvaneombrix_project" "example" {
  name   = "lookup-example"
  org_id = var.org_id
}

data "korvaneombrix_project" "by_name" {
  name = korvaneombrix_project.example.name

  depends_on = [korvaneombrix_project.example]
}

output "project_id_by_name" {
  value = data.korvaneombrix_project.by_name.id
}

output "project_org_id" {
  value = data.korvaneombrix_project.by_name.org_id
}
