# A cluster is imported by its identity, the project's identifier and the cluster's name, with
# an `import` block (OpenTofu 1.12 and terraform 1.12 and later).
import {
  to = korvaneombrix_cluster.example
  identity = {
    project_id = "5f0a0d0e0c0b0a0908070606"
    name       = "example-cluster"
  }
}
