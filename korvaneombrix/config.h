#pragma once
// Provider configuration: the key pair and the construction of the API client.

#include <string>

#include "http/message.h"
#include "plugin/resource_data.h"
#include "plugin/schema.h"

namespace korvaneombrix {

// The provider configuration, alive only while configuring.
struct Config {
  std::string PublicKey;
  std::string PrivateKey;
  std::string BaseURL;  // "" means the public endpoint

  // The API client over logging, digest and the default transport, as the provider value.
  plugin::ConfigureResult NewClient() const;
  // The same over `inner` instead of the default transport ("Transport is nil" without one).
  plugin::ConfigureResult NewClient(http::RoundTripperPtr inner) const;
};

// Reads the provider configuration and returns the API client as the provider value.
plugin::ConfigureResult providerConfigure(plugin::ResourceData& d);

}  // namespace korvaneombrix
