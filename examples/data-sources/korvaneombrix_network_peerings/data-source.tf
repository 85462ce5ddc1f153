# Every network peering connection of a project.
data "korvaneombrix_network_peerings" "example" {
  project_id = var.project_id
}

output "peering_providers" {
  value = data.korvaneombrix_network_peerings.example.results[*].provider_name
}
