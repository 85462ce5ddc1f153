// The plugin entry: serve the provider definition to the host.
#include <string>

#include "base/log.h"
#include "korvaneombrix/provider.h"
#include "korvaneombrix/version.h"
#include "plugin/serve.h"

int main() {
  base::Log("INFO", std::string("korvaneombrix provider v") + korvaneombrix::kVersion);
  plugin::ServeOpts opts;
  opts.provider_func = korvaneombrix::Provider;
  return plugin::Serve(opts);
}
