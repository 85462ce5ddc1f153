// The plugin entry: serve the provider definition to the host.
#include "korvaneombrix/provider.h"
#include "plugin/serve.h"

int main() {
  plugin::ServeOpts opts;
  opts.provider_func = korvaneombrix::Provider;
  return plugin::Serve(opts);
}
