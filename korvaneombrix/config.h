#pragma once
// Provider configuration: the key pair and the construction of the API client.

#include <string>

#include "plugin/resource_data.h"
#include "plugin/schema.h"

namespace korvaneombrix {

// The provider configuration, alive only while configuring.
struct Config {
  std::string PublicKey;
  std::string PrivateKey;
  std::string BaseURL;  // "" means the public endpoint
};

// Reads the provider configuration and returns the API client as the provider value.
plugin::ConfigureResult providerConfigure(plugin::ResourceData& d);

}  // namespace korvaneombrix
