// Drops a client connection from inside a request handler, to emulate network failures.
#pragma once

#include <string>

namespace ko::emulator {

// Finds this process's socket connected to the peer at remote_addr:remote_port on local_port
// and either closes it gracefully (no answer arrives) or resets it (the peer sees
// "Connection reset by peer"). False when no such socket was found.
bool DropConnection(const std::string& remote_addr, int remote_port, int local_port, bool reset);

}  // namespace ko::emulator
