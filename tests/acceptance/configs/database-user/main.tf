# A database user with one role; the change grants another role.
variable "role" {
  type    = string
  default = "read"
}

variable "password" {
  type      = string
  sensitive = true
  default   = "Acc-Passw0rd-1"
}

resource "korvaneombrix_project" "p" {
  name   = "${var.prefix}-users"
  org_id = var.org_id
}

resource "korvaneombrix_database_user" "u" {
  project_id    = korvaneombrix_project.p.id
  username      = "${var.prefix}-app"
  password      = var.password
  database_name = "admin"

  roles {
    role_name     = var.role
    database_name = "acceptance"
  }
}
