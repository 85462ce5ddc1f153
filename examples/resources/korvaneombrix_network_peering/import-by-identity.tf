# A network peering connection is imported by its identity, the project's and the connection's
# identifiers, with an `import` block (OpenTofu 1.12 and terraform 1.12 and later). The
# provider name may be left out: it is read from the connection.
import {
  to = korvaneombrix_network_peering.example
  identity = {
    project_id = "5f0a0d0e0c0b0a0908070606"
    peer_id    = "5f0a0d0e0c0b0a0908070608"
  }
}
