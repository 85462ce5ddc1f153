# A database user is imported by its identity, the project's identifier and the username, with
# an `import` block (OpenTofu 1.12 and terraform 1.12 and later). The password is not read
# back: the apply after the import sends it once.
import {
  to = korvaneombrix_database_user.example
  identity = {
    project_id = "5f0a0d0e0c0b0a0908070606"
    username   = "app-reader"
  }
}
