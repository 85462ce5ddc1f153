# A database user is imported by {project_id}-{username}, or by the `id` the state shows.
# The password cannot be read back, so it is not imported: the first plan after the import
# records `password_wo_version` (or shows `+ password` when the configuration sets that), and
# the apply sends the password once.
terraform import korvaneombrix_database_user.example 5f0a0d0e0c0b0a0908070606-app-reader
