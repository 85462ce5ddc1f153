#pragma once
// Provider configuration: the key pair and the construction of the API client.

#include <memory>
#include <string>

#include "base/error.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "http/message.h"
#include "plugin/clock.h"
#include "plugin/resource_data.h"
#include "plugin/schema.h"

namespace korvaneombrix {

// The provider configuration, alive only while configuring.
struct Config {
  std::string public_key;
  std::string private_key;
  std::string base_url;  // "" means the public endpoint

  // The API client over logging, digest and the default transport.
  base::Result<std::shared_ptr<Client>> NewClient() const;
  // The same over `inner` instead of the default transport ("Transport is nil" without one).
  base::Result<std::shared_ptr<Client>> NewClient(http::RoundTripperPtr inner) const;
};

// Reads the provider configuration and returns the provider value: the API client, with
// `clock` for the waits (nullptr: the real clock).
plugin::ConfigureResult ProviderConfigure(plugin::ResourceData& d, plugin::Clock* clock = nullptr);

}  // namespace korvaneombrix
