// The plugin entry: serve the provider definition to the host.
#include <malloc.h>

#include <string>

#include "korvaneombrix/provider.h"
#include "korvaneombrix/version.h"
#include "plugin/serve/serve.h"

#ifdef KO_PRIVATE_OPENSSL
#include <openssl/crypto.h>
#endif

#ifdef KO_CAP_GRPC_CORES
// gRPC sizes its thread pools by the machine's cores (one event-engine thread
// per core, up to 16), all started with the server. The plugin serves one host
// whose calls mostly wait on the service, so two cores' worth is plenty. The
// linker routes gRPC's calls to both functions here (--wrap): gRPC indexes its
// per-core tables by the current core, which must stay below the count.
constexpr unsigned kGrpcCores = 2;
extern "C" unsigned __real_gpr_cpu_num_cores();
extern "C" unsigned __real_gpr_cpu_current_cpu();
extern "C" unsigned __wrap_gpr_cpu_num_cores() {
  const unsigned n = __real_gpr_cpu_num_cores();
  return n < kGrpcCores ? n : kGrpcCores;
}
extern "C" unsigned __wrap_gpr_cpu_current_cpu() {
  return __real_gpr_cpu_current_cpu() % __wrap_gpr_cpu_num_cores();
}
#endif

int main() {
  // One malloc arena per core would be made as threads first allocate; the
  // plugin's few threads share two.
  mallopt(M_ARENA_MAX, 2);
#ifdef KO_PRIVATE_OPENSSL
  // The binary's own OpenSSL copy serves only the host connection's
  // throw-away certificate: the system configuration file is not read.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
#endif
  plugin::ServeOpts opts;
  opts.provider_func = korvaneombrix::Provider;
  opts.name_and_version = std::string("korvaneombrix provider v") + korvaneombrix::kVersion;
  return plugin::Serve(opts);
}
