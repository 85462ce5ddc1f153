# A database user made for one run only: the host opens it when the run needs its login and
# closes it, deleting the user, when the run ends; nothing of it is kept in a plan or the state.
# Its name is the prefix and a random part, its password 32 random letters and digits; the
# service removes it at `expires_at` even if the close never comes. Each plan and each apply
# opens its own user.
#
# Here: the temporary password feeds a write-only argument, and a child module whose inputs and
# output are ephemeral builds a connection string from the login. After the run the service
# holds only `app`.
resource "korvaneombrix_project" "example" {
  name   = "temporary-user"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

ephemeral "korvaneombrix_temporary_database_user" "migrate" {
  project_id      = korvaneombrix_project.example.id
  ttl             = var.ttl
  username_prefix = var.username_prefix

  roles {
    role_name     = "readWrite"
    database_name = "orders"
  }
}

# A lasting user whose write-only password is taken from the temporary one whenever
# `password_wo_version` changes.
resource "korvaneombrix_database_user" "app" {
  project_id          = korvaneombrix_project.example.id
  username            = "app"
  database_name       = "admin"
  password_wo         = ephemeral.korvaneombrix_temporary_database_user.migrate.password
  password_wo_version = 1

  roles {
    role_name     = "read"
    database_name = "orders"
  }
}

# login/ declares `username` and `password` as ephemeral variables and returns
# provider::korvaneombrix::connection_string(address, username, password) as an ephemeral output.
module "login" {
  source   = "./login"
  address  = "korvane+srv://orders.example.net/?retryWrites=true"
  username = ephemeral.korvaneombrix_temporary_database_user.migrate.username
  password = ephemeral.korvaneombrix_temporary_database_user.migrate.password
}

output "connection_string" {
  value = provider::korvaneombrix::connection_string(
    "korvane://h0.example.net:27017,h1.example.net:27017/admin?replicaSet=rs0",
    "report@ops", "p@ss:w/rd")
}

output "region" {
  value = provider::korvaneombrix::region("GCP", "central-us")
}
