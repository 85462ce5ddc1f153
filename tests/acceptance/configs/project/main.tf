# A project; the change renames it, which replaces it.
variable "suffix" {
  type    = string
  default = "project"
}

resource "korvaneombrix_project" "p" {
  name   = "${var.prefix}-${var.suffix}"
  org_id = var.org_id
}
