# Reads one database user back by name.
resource "korvaneombrix_project" "example" {
  name   = "user-lookup-example"
  org_id = var.org_id
}

resource "korvaneombrix_database_user" "example" {
  project_id    = korvaneombrix_project.example.id
  username      = "report-writer"
  password      = "example-Passw0rd"
  database_name = "admin"

  roles {
    role_name     = "readWrite"
    database_name = "reports"
  }
}

data "korvaneombrix_database_user" "example" {
  project_id = korvaneombrix_database_user.example.project_id
  username   = korvaneombrix_database_user.example.username
}

output "user_roles" {
  value = data.korvaneombrix_database_user.example.roles
}
