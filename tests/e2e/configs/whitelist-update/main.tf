# A whitelist whose entries come from a variable, so that a change can add, change and remove
# entries at once: the update adds first, deletes last, and leaves the others alone.
resource "korvaneombrix_project" "w" {
  name   = "whitelist-update"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

variable "entries" {
  description = "The whitelist entries: a CIDR block or an IP address each, with a comment."
  type = list(object({
    cidr_block = optional(string)
    ip_address = optional(string)
    comment    = string
  }))
  default = [
    { cidr_block = "10.1.0.0/16", comment = "office network" },
    { ip_address = "192.0.2.10", comment = "build server" },
    { cidr_block = "10.3.0.0/16", comment = "lab" },
  ]
}

resource "korvaneombrix_project_ip_whitelist" "w" {
  project_id = korvaneombrix_project.w.id

  dynamic "whitelist" {
    for_each = var.entries
    content {
      cidr_block = whitelist.value.cidr_block
      ip_address = whitelist.value.ip_address
      comment    = whitelist.value.comment
    }
  }
}

output "entries" {
  value = sort([for e in korvaneombrix_project_ip_whitelist.w.whitelist : coalesce(e.cidr_block, e.ip_address)])
}
