// The provider definition: the key pair, the registries and configure.
#include "korvaneombrix/provider.h"

#include "korvaneombrix/config.h"
#include "korvaneombrix/registry.h"

namespace korvaneombrix {

std::shared_ptr<plugin::Provider> Provider() {
  auto p = std::make_shared<plugin::Provider>();

  plugin::Schema public_key;
  public_key.type = plugin::Kind::String;
  public_key.required = true;
  public_key.default_func = plugin::EnvDefaultFunc("KORVANE_OMBRIX_PUBLIC_KEY", "");
  public_key.description = "Korvane Ombrix Programmatic Public Key";
  p->schema["public_key"] = public_key;

  plugin::Schema private_key;
  private_key.type = plugin::Kind::String;
  private_key.required = true;
  private_key.default_func = plugin::EnvDefaultFunc("KORVANE_OMBRIX_PRIVATE_KEY", "");
  private_key.description = "Korvane Ombrix Programmatic Private Key";
  private_key.sensitive = true;  // a secret: never shown in the host's output
  p->schema["private_key"] = private_key;

  plugin::Schema base_url;
  base_url.type = plugin::Kind::String;
  base_url.optional = true;
  base_url.default_func = plugin::EnvDefaultFunc("KORVANE_OMBRIX_BASE_URL", "");
  base_url.description =
      "Base URL of the Korvane Ombrix admin API (default: the public endpoint); a host alone gets "
      "the path /api/ombrix/v1.0/";
  p->schema["base_url"] = base_url;

  RegisterResources(p->resources);
  RegisterDataSources(p->data_sources);
  p->configure = providerConfigure;
  return p;
}

}  // namespace korvaneombrix
