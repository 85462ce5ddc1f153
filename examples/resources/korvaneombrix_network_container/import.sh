# A network container is imported by {project_id}-{container_id}, or by the `id` the state
# shows.
terraform import korvaneombrix_network_container.example 5f0a0d0e0c0b0a0908070606-5f0a0d0e0c0b0a0908070607
