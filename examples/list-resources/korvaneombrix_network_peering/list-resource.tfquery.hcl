# Finds the network peering connections of a project, of every cloud provider. Each result's
# display name is the connection's identifier; its identity, the project's and the connection's
# identifiers with the cloud provider's name, is the korvaneombrix_network_peering resource's.
#
# Here: every connection of one project.
variable "project_id" {
  description = "Identifier of the project whose connections to find."
  type        = string
}

list "korvaneombrix_network_peering" "all" {
  provider = korvaneombrix

  config {
    project_id = var.project_id
  }
}
