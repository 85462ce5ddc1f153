# The whitelist of a project is imported by its identity, the project's identifier, with an
# `import` block (OpenTofu 1.12 and terraform 1.12 and later); every entry the project has is
# read.
import {
  to = korvaneombrix_project_ip_whitelist.example
  identity = {
    project_id = "5f0a0d0e0c0b0a0908070606"
  }
}
