# One network peering connection of a project, by its identifier.
data "korvaneombrix_network_peering" "example" {
  project_id = var.project_id
  peering_id = var.peering_id
}

output "peering_status" {
  value = data.korvaneombrix_network_peering.example.status_name
}
