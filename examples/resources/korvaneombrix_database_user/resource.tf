# A database user of a project: a name that authenticates against one database, with an
# optional password and the roles it is granted. The password is sent, never read back; given
# as `password_wo` (write-only) it is kept in no plan or state either.
#
# Here: a user with two roles whose password is write-only, fed from an ephemeral variable;
# to rotate it, give the new password and raise `password_wo_version`.
resource "korvaneombrix_project" "example" {
  name   = "user-example"
  org_id = var.org_id
}

resource "korvaneombrix_database_user" "example" {
  project_id    = korvaneombrix_project.example.id
  username      = "app-reader"
  database_name = "admin"

  password_wo         = var.password
  password_wo_version = var.password_version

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
