# A project with a whitelist and a database user, and optionally a cluster whose create and
# delete wait for the service: the objects that the service-fault runs break and mend.
resource "korvaneombrix_project" "faults" {
  name   = "service-faults"
  org_id = var.org_id
}

resource "korvaneombrix_project_ip_whitelist" "faults" {
  project_id = korvaneombrix_project.faults.id

  whitelist {
    cidr_block = "10.20.0.0/16"
  }

  whitelist {
    ip_address = "198.51.100.7"
  }
}

resource "korvaneombrix_database_user" "faults" {
  project_id    = korvaneombrix_project.faults.id
  username      = "fault-user"
  password      = var.password
  database_name = "admin"

  roles {
    role_name     = "readWrite"
    database_name = "app"
  }
}

resource "korvaneombrix_cluster" "faults" {
  count                       = var.with_cluster ? 1 : 0
  project_id                  = korvaneombrix_project.faults.id
  name                        = "waits"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
}
