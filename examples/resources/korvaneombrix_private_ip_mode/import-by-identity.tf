# The private IP mode is imported by its identity, the project's identifier, with an `import`
# block (OpenTofu 1.12 and terraform 1.12 and later).
import {
  to = korvaneombrix_private_ip_mode.example
  identity = {
    project_id = "5f0a0d0e0c0b0a0908070606"
  }
}
