# A project is imported by its identifier (24 hexadecimal digits).
terraform import korvaneombrix_project.example 5f0a0d0e0c0b0a0908070606
