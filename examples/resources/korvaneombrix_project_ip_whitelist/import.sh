# The whitelist of a project is imported by the project's identifier, or by the `id` the
# state shows; every entry the project has is read.
terraform import korvaneombrix_project_ip_whitelist.example 5f0a0d0e0c0b0a0908070606
