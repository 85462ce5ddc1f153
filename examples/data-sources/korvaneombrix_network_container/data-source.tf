# One network container of a project, by its identifier.
data "korvaneombrix_network_container" "example" {
  project_id   = var.project_id
  container_id = var.container_id
}

output "container_vpc_id" {
  value = data.korvaneombrix_network_container.example.vpc_id
}
