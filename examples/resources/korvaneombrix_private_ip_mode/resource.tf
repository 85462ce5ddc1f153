# The project's only-private-IP mode for peering connections. Destroying the
# resource turns the mode off.
resource "korvaneombrix_project" "example" {
  name   = "private-ip-example"
  org_id = var.org_id
}

resource "korvaneombrix_private_ip_mode" "example" {
  project_id = korvaneombrix_project.example.id
  enabled    = var.enabled
}
