# Every network container of a project.
data "korvaneombrix_network_containers" "example" {
  project_id = var.project_id
}

output "container_ids" {
  value = data.korvaneombrix_network_containers.example.results[*].id
}
