# Lists the database users of a project.
resource "korvaneombrix_project" "example" {
  name   = "users-list-example"
  org_id = var.org_id
}

resource "korvaneombrix_database_user" "reader" {
  project_id    = korvaneombrix_project.example.id
  username      = "reader"
  password      = "example-Passw0rd"
  database_name = "admin"

  roles {
    role_name     = "read"
    database_name = "orders"
  }
}

resource "korvaneombrix_database_user" "writer" {
  project_id    = korvaneombrix_project.example.id
  username      = "writer"
  password      = "example-Passw0rd"
  database_name = "admin"

  roles {
    role_name     = "readWrite"
    database_name = "orders"
  }
}

data "korvaneombrix_database_users" "all" {
  project_id = korvaneombrix_project.example.id

  depends_on = [korvaneombrix_database_user.reader, korvaneombrix_database_user.writer]
}

output "usernames" {
  value = sort([for u in data.korvaneombrix_database_users.all.results : u.username])
}
