# Finds the database users of a project. Each result's display name is the user's name; its
# identity, the project's identifier and the user's name, is the korvaneombrix_database_user
# resource's. The service never returns passwords: generated configuration leaves `password` as
# `null # sensitive`.
#
# Here: at most 50 users of one project, with their whole state.
variable "project_id" {
  description = "Identifier of the project whose database users to find."
  type        = string
}

list "korvaneombrix_database_user" "all" {
  provider         = korvaneombrix
  include_resource = true
  limit            = 50

  config {
    project_id = var.project_id
  }
}
