#pragma once
// The provider definition of korvaneombrix.

#include <memory>

#include "plugin/schema.h"

namespace korvaneombrix {

// The provider definition: configuration attributes, both registries and configure.
std::shared_ptr<plugin::Provider> Provider();

}  // namespace korvaneombrix
