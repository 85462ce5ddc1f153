# Finds the IP whitelist of a project: one result holding every entry, as the
# korvaneombrix_project_ip_whitelist resource manages them, and none when the whitelist is
# empty. The result's display name is the project's identifier, and so is its identity, the
# resource's.
#
# Here: the whitelist of one project.
variable "project_id" {
  description = "Identifier of the project whose whitelist to find."
  type        = string
}

list "korvaneombrix_project_ip_whitelist" "all" {
  provider = korvaneombrix

  config {
    project_id = var.project_id
  }
}
