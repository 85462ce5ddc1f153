#pragma once
// The attributes of a network container, declared once for the resource and both data sources.

#include "client/korvaneombrix/containers.h"
#include "plugin/binding.h"

namespace korvaneombrix {

// The binding of korvaneombrix_network_container to the service's Container record.
const plugin::Binding<Container>& NetworkContainerBinding();

}  // namespace korvaneombrix
