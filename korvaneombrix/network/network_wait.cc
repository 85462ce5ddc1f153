// The network waits' clock: one atomic pointer, read when a wait starts.
#include "korvaneombrix/network/network_wait.h"

#include <atomic>

namespace korvaneombrix {
namespace {
std::atomic<plugin::Clock*> g_clock{nullptr};
}  // namespace

plugin::Clock* networkWaitClock() { return g_clock.load(); }

void setNetworkWaitClock(plugin::Clock* clock) { g_clock.store(clock); }

}  // namespace korvaneombrix
