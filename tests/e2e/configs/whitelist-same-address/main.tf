# Two whitelist entries whose CIDR blocks share their address and differ only
# in the prefix length.
variable "org_id" {
  type    = string
  default = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_project" "p" {
  name   = "same-address"
  org_id = var.org_id
}

resource "korvaneombrix_project_ip_whitelist" "w" {
  project_id = korvaneombrix_project.p.id

  whitelist {
    cidr_block = "10.0.0.0/16"
    comment    = "wide"
  }

  whitelist {
    cidr_block = "10.0.0.0/24"
    comment    = "narrow"
  }
}
