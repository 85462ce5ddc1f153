// Placeholder until the API client lands: configure succeeds with no client.
#include "korvaneombrix/config.h"

namespace korvaneombrix {

plugin::ConfigureResult providerConfigure(plugin::ResourceData&) { return {}; }

}  // namespace korvaneombrix
