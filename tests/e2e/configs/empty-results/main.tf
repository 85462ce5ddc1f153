# Data sources over empty results: lists are [], counts 0, so length() and splats work. The
# emulator answers one object per page here, so the lists are read page after page.
terraform {
  required_providers {
    korvaneombrix = {
      source = "example.com/korvane/korvaneombrix"
    }
  }
}

provider "korvaneombrix" {}

resource "korvaneombrix_project" "empty" {
  name   = "empty-results"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_project" "with_users" {
  name   = "with-users"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_database_user" "bare" {
  project_id    = korvaneombrix_project.with_users.id
  username      = "bare"
  database_name = "admin"
}

resource "korvaneombrix_database_user" "second" {
  project_id    = korvaneombrix_project.with_users.id
  username      = "second"
  database_name = "admin"
}

data "korvaneombrix_database_users" "none" {
  project_id = korvaneombrix_project.empty.id
}

data "korvaneombrix_database_users" "two" {
  project_id = korvaneombrix_database_user.second.project_id
  depends_on = [korvaneombrix_database_user.bare]
}

data "korvaneombrix_project" "empty" {
  name = korvaneombrix_project.empty.name
}

data "korvaneombrix_database_user" "bare" {
  project_id = korvaneombrix_database_user.bare.project_id
  username   = korvaneombrix_database_user.bare.username
}

data "korvaneombrix_projects" "all" {
  depends_on = [korvaneombrix_project.empty, korvaneombrix_project.with_users]
}

output "no_users" {
  value = length(data.korvaneombrix_database_users.none.results)
}

output "no_user_names" {
  value = data.korvaneombrix_database_users.none.results[*].username
}

output "user_names" {
  value = sort(data.korvaneombrix_database_users.two.results[*].username)
}

output "empty_project_clusters" {
  value = data.korvaneombrix_project.empty.cluster_count
}

output "resource_clusters" {
  value = korvaneombrix_project.empty.cluster_count
}

output "bare_roles" {
  value = length(data.korvaneombrix_database_user.bare.roles)
}

output "project_names" {
  value = sort(data.korvaneombrix_projects.all.results[*].name)
}

output "project_total" {
  value = data.korvaneombrix_projects.all.total_count
}
