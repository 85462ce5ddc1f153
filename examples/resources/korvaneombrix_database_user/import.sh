# A database user is imported by {project_id}-{username}.
terraform import korvaneombrix_database_user.example 5f0a0d0e0c0b0a0908070606-app-reader
