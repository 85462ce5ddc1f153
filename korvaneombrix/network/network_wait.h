#pragma once
// The clock that the waits of the network container and peering resources run on.

#include "plugin/clock.h"

namespace korvaneombrix {

// The clock of the network waits; nullptr means the real clock.
plugin::Clock* networkWaitClock();
// Installs the clock of the network waits (tests use a virtual clock); nullptr restores the real
// one.
void setNetworkWaitClock(plugin::Clock* clock);

}  // namespace korvaneombrix
