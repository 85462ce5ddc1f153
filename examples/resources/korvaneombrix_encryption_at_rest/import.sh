# Encryption at rest is imported by the project's ID; the secrets cannot be read back, so
# the next apply sends the configured ones again.
terraform import korvaneombrix_encryption_at_rest.example 5f0a0d0e0c0b0a0908070606
