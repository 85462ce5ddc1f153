# Finds the network containers of a project, or only those of one cloud provider. Each result's
# display name is the container's identifier; its identity, the project's and the container's
# identifiers, is the korvaneombrix_network_container resource's.
#
# Here: the AWS containers of one project.
variable "project_id" {
  description = "Identifier of the project whose containers to find."
  type        = string
}

list "korvaneombrix_network_container" "aws" {
  provider = korvaneombrix

  config {
    project_id    = var.project_id
    provider_name = "AWS"
  }
}
