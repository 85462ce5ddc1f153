# A network container is imported by its identity, the project's and the container's
# identifiers, with an `import` block (OpenTofu 1.12 and terraform 1.12 and later).
import {
  to = korvaneombrix_network_container.example
  identity = {
    project_id   = "5f0a0d0e0c0b0a0908070606"
    container_id = "5f0a0d0e0c0b0a0908070607"
  }
}
