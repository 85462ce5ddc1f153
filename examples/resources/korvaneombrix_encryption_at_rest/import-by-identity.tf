# Encryption at rest is imported by its identity, the project's identifier, with an `import`
# block (OpenTofu 1.12 and terraform 1.12 and later). The secrets cannot be read back: a secret
# written in a key service's map is sent again by the next apply.
import {
  to = korvaneombrix_encryption_at_rest.example
  identity = {
    project_id = "5f0a0d0e0c0b0a0908070606"
  }
}
