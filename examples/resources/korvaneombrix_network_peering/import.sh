# A network peering connection is imported by {project_id}-{peer_id}-{provider_name}, or by
# the `id` the state shows; the provider name is taken from the connection itself.
terraform import korvaneombrix_network_peering.example 5f0a0d0e0c0b0a0908070606-5f0a0d0e0c0b0a0908070608-AWS
