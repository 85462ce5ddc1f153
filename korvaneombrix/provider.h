#pragma once
// The provider definition of korvaneombrix.

#include <memory>

#include "plugin/clock.h"
#include "plugin/schema.h"

namespace korvaneombrix {

// The provider definition: configuration attributes, both registries and configure.
std::shared_ptr<plugin::Provider> Provider();
// The same with its waits on `clock` (nullptr: the real clock; tests give a virtual one).
std::shared_ptr<plugin::Provider> ProviderWithClock(plugin::Clock* clock);

}  // namespace korvaneombrix
