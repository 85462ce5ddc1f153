// The provider definition: the key pair, the registries and configure.
#include "korvaneombrix/provider.h"

#include "korvaneombrix/config.h"
#include "korvaneombrix/ephemeral/ephemeral_resources.h"
#include "korvaneombrix/functions/functions.h"
#include "korvaneombrix/registry.h"

namespace korvaneombrix {

std::shared_ptr<plugin::Provider> Provider() { return ProviderWithClock(nullptr); }

// Builds a new definition on each call, so two providers share no registry maps, only the clock if
// both are given the same one.
std::shared_ptr<plugin::Provider> ProviderWithClock(plugin::Clock* clock) {
  auto p = std::make_shared<plugin::Provider>();

  using plugin::Kind;
  p->schema["public_key"] = {
      .type = Kind::String,
      .required = true,
      .default_func = plugin::EnvDefaultFunc("KORVANE_OMBRIX_PUBLIC_KEY", ""),
      .description = "Korvane Ombrix Programmatic Public Key",
  };
  // A secret: never shown in the host's output.
  p->schema["private_key"] = {
      .type = Kind::String,
      .required = true,
      .sensitive = true,
      .default_func = plugin::EnvDefaultFunc("KORVANE_OMBRIX_PRIVATE_KEY", ""),
      .description = "Korvane Ombrix Programmatic Private Key",
  };
  p->schema["base_url"] = {
      .type = Kind::String,
      .optional = true,
      .default_func = plugin::EnvDefaultFunc("KORVANE_OMBRIX_BASE_URL", ""),
      .description =
          "Base URL of the Korvane Ombrix admin API (default: the public endpoint); a "
          "host alone gets the path /api/ombrix/v1.0/",
  };

  RegisterResources(p->resources);
  RegisterDataSources(p->data_sources);
  // Must run after RegisterResources: it looks each type up in p->resources and skips those it
  // does not find, so an earlier call would leave list_resources empty without an error.
  RegisterListResources(p->resources, p->list_resources);
  RegisterFunctions(p->functions);
  RegisterEphemeralResources(p->ephemeral_resources);
  // The lambda copies the pointer, not the clock, so a clock given by the caller must outlive
  // every configure call. A nullptr is passed on as it is.
  p->configure = [clock](plugin::ResourceData& d) { return ProviderConfigure(d, clock); };
  return p;
}

}  // namespace korvaneombrix
