# A database user of a project: a name that authenticates against one database, with an
# optional password and the roles it is granted. The password is sent, never read back.
#
# Here: a user with two roles.
resource "korvaneombrix_project" "example" {
  name   = "user-example"
  org_id = var.org_id
}

resource "korvaneombrix_database_user" "example" {
  project_id    = korvaneombrix_project.example.id
  username      = "app-reader"
  password      = var.password
  database_name = "admin"

  roles {
    role_name     = var.orders_role
    database_name = "orders"
  }

  roles {
    role_name       = "read"
    database_name   = "catalog"
    collection_name = "products"
  }
}

output "database_user_id" {
  value = korvaneombrix_database_user.example.id
}
