# Objects with only their required arguments: computed values come from the service.
resource "korvaneombrix_project" "bare" {
  name   = "bare-objects"
  org_id = var.org_id
}

resource "korvaneombrix_project_ip_whitelist" "single" {
  project_id = korvaneombrix_project.bare.id

  whitelist {
    ip_address = "198.51.100.1"
  }
}

resource "korvaneombrix_database_user" "bare" {
  project_id    = korvaneombrix_project.bare.id
  username      = "bare-user-with-hyphens"
  database_name = "admin"

  dynamic "roles" {
    for_each = range(var.with_roles)
    content {
      role_name     = "read"
      database_name = "db${roles.value}"
    }
  }
}
