# Encryption at rest is imported by the project's ID, with every setting the service returns;
# the secrets cannot be read back, so a secret written in a key service's map is sent again by
# the next apply (one given write-only plans no change).
terraform import korvaneombrix_encryption_at_rest.example 5f0a0d0e0c0b0a0908070606
