# The IP whitelist of a project: every entry admits one CIDR block or one address. The
# resource manages only the entries it names: entries of the project added elsewhere are left
# alone, neither shown in plans nor deleted (an import takes over every entry the project has).
# A change adds the new entries first and then deletes the removed ones, so the entries that
# stay admit their clients throughout.
resource "korvaneombrix_project" "example" {
  name   = "whitelist-example"
  org_id = var.org_id
}

resource "korvaneombrix_project_ip_whitelist" "example" {
  project_id = korvaneombrix_project.example.id

  whitelist {
    cidr_block = "10.1.0.0/16"
    comment    = var.office_comment
  }

  whitelist {
    ip_address = "192.0.2.10"
    comment    = "build server"
  }
}

output "whitelist" {
  value = korvaneombrix_project_ip_whitelist.example.whitelist
}
