# Quickstart: a project, its IP whitelist and two database users (the application's
# and a read-only reporting user), read back through the data sources.
resource "korvaneombrix_project" "demo" {
  name   = "quickstart"
  org_id = var.org_id
}

resource "korvaneombrix_project_ip_whitelist" "office" {
  project_id = korvaneombrix_project.demo.id

  whitelist {
    cidr_block = "10.10.0.0/16"
    comment    = "office network"
  }

  whitelist {
    ip_address = "203.0.113.7"
    comment    = "CI runner"
  }
}

resource "korvaneombrix_database_user" "app" {
  project_id    = korvaneombrix_project.demo.id
  username      = "quickstart-app"
  password      = var.app_password
  database_name = "admin"

  roles {
    role_name     = "readWrite"
    database_name = "shop"
  }
}

resource "korvaneombrix_database_user" "reporting" {
  project_id    = korvaneombrix_project.demo.id
  username      = "quickstart-reporting"
  password      = var.reporting_password
  database_name = "admin"

  roles {
    role_name     = "read"
    database_name = "shop"
  }
}

data "korvaneombrix_project" "demo" {
  name = korvaneombrix_project.demo.name

  depends_on = [korvaneombrix_project.demo]
}

data "korvaneombrix_projects" "all" {
  depends_on = [korvaneombrix_project.demo]
}

data "korvaneombrix_database_user" "app" {
  project_id = korvaneombrix_database_user.app.project_id
  username   = korvaneombrix_database_user.app.username
}

data "korvaneombrix_database_users" "all" {
  project_id = korvaneombrix_project.demo.id

  depends_on = [korvaneombrix_database_user.app, korvaneombrix_database_user.reporting]
}
