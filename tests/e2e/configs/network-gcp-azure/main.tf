# GCP and Azure peering connections side by side, read back through the four
# network data sources.
resource "korvaneombrix_project" "net" {
  name   = "network-gcp-azure"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_network_container" "gcp" {
  project_id        = korvaneombrix_project.net.id
  ombrix_cidr_block = "192.168.192.0/18"
  provider_name     = "GCP"
}

resource "korvaneombrix_network_container" "azure" {
  project_id        = korvaneombrix_project.net.id
  ombrix_cidr_block = "192.168.208.0/21"
  provider_name     = "AZURE"
  region            = "US_EAST_2"
}

resource "korvaneombrix_network_peering" "gcp" {
  project_id     = korvaneombrix_project.net.id
  container_id   = korvaneombrix_network_container.gcp.container_id
  provider_name  = "GCP"
  gcp_project_id = "customer-project"
  network_name   = var.gcp_network
}

resource "korvaneombrix_network_peering" "azure" {
  project_id            = korvaneombrix_project.net.id
  container_id          = korvaneombrix_network_container.azure.container_id
  provider_name         = "AZURE"
  ombrix_cidr_block     = korvaneombrix_network_container.azure.ombrix_cidr_block
  azure_directory_id    = "35f7b8a2-0000-4000-8000-000000000001"
  azure_subscription_id = "35f7b8a2-0000-4000-8000-000000000002"
  resource_group_name   = "customer-rg"
  vnet_name             = "customer-vnet"
}

# Read once the connection uses the container, which is then provisioned.
data "korvaneombrix_network_container" "gcp" {
  project_id   = korvaneombrix_project.net.id
  container_id = korvaneombrix_network_peering.gcp.container_id
}

data "korvaneombrix_network_containers" "all" {
  project_id = korvaneombrix_project.net.id
  depends_on = [korvaneombrix_network_container.gcp, korvaneombrix_network_container.azure]
}

data "korvaneombrix_network_peering" "azure" {
  project_id = korvaneombrix_project.net.id
  peering_id = korvaneombrix_network_peering.azure.peer_id
}

data "korvaneombrix_network_peerings" "all" {
  project_id = korvaneombrix_project.net.id
  depends_on = [korvaneombrix_network_peering.gcp, korvaneombrix_network_peering.azure]
}

output "container_providers" {
  value = sort(data.korvaneombrix_network_containers.all.results[*].provider_name)
}

output "peering_providers" {
  value = sort(data.korvaneombrix_network_peerings.all.results[*].provider_name)
}

output "azure_peering_provider" {
  value = data.korvaneombrix_network_peering.azure.provider_name
}

output "gcp_container_provisioned" {
  value = data.korvaneombrix_network_container.gcp.provisioned
}
