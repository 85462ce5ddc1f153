# A project is imported by its identity, its identifier (24 hexadecimal digits), with an
# `import` block (OpenTofu 1.12 and terraform 1.12 and later).
import {
  to = korvaneombrix_project.example
  identity = {
    id = "5f0a0d0e0c0b0a0908070606"
  }
}
