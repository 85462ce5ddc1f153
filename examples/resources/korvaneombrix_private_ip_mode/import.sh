# The private IP mode is imported by the project identifier.
terraform import korvaneombrix_private_ip_mode.example 5f0a0d0e0c0b0a0908070606
