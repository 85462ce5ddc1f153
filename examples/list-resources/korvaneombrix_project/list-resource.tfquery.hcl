# Finds every project the API key pair can see. Each result's display name is the project's name
# (its identifier when it has none); its identity, the project's identifier, is the
# korvaneombrix_project resource's.
#
# Here: every project, written out as configuration with
# `terraform query -generate-config-out=generated.tf`.
list "korvaneombrix_project" "all" {
  provider = korvaneombrix
}
