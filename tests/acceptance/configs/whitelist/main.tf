# A whitelist of one CIDR block and one address; the change edits a comment.
variable "comment" {
  type    = string
  default = "acceptance office"
}

resource "korvaneombrix_project" "p" {
  name   = "${var.prefix}-whitelist"
  org_id = var.org_id
}

resource "korvaneombrix_project_ip_whitelist" "w" {
  project_id = korvaneombrix_project.p.id

  whitelist {
    cidr_block = "198.51.100.0/24"
    comment    = var.comment
  }

  whitelist {
    ip_address = "203.0.113.9"
    comment    = "acceptance runner"
  }
}
