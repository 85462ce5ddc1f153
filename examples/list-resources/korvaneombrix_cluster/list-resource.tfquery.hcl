# Finds the clusters of a project. Each result's display name is the cluster's name (its
# identifier when it has none); its identity, the project's identifier and the cluster's name,
# is the korvaneombrix_cluster resource's.
#
# Here: every cluster of one project, written out as configuration with
# `terraform query -var project_id=PROJECT -generate-config-out=generated.tf`.
variable "project_id" {
  description = "Identifier of the project whose clusters to find."
  type        = string
}

list "korvaneombrix_cluster" "all" {
  provider = korvaneombrix

  config {
    project_id = var.project_id
  }
}
