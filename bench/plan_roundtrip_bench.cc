// One PlanResourceChange round trip over mutual TLS on a Unix socket, against
// an in-process plugin server built from the serving blocks and a tiny provider.
#include <benchmark/benchmark.h>

#include "plugin/grpc_provider.h"
#include "plugin/msgpack_codec.h"
#include "plugin/serve/serve_server.h"
#include "plugin/serve/serve_socket.h"
#include "plugin/serve/tls_cert.h"
#include "plugin/serve/tls_credentials.h"
#include "plugin/type.h"
#include "proto/tfplugin5.grpc.pb.h"

namespace {

using plugin::Value;
using plugin::ValueMap;

// A provider with one resource type: a required name, an optional size and a computed status.
std::shared_ptr<plugin::Provider> TinyProvider() {
  auto thing = std::make_shared<plugin::Resource>();
  plugin::Schema name;
  name.required = true;
  name.force_new = true;
  plugin::Schema size;
  size.type = plugin::Kind::Int;
  size.optional = true;
  plugin::Schema status;
  status.computed = true;
  thing->schema = {{"name", name}, {"size", size}, {"status", status}};
  // Does nothing and reports success, since an empty Error means no failure; read, update and del
  // below share it, so no operation of this provider does work of its own.
  thing->create = [](const base::Context*, plugin::ResourceData&, const plugin::Meta&) {
    return base::Error();
  };
  thing->read = thing->create;
  thing->update = thing->create;
  thing->del = thing->create;
  auto p = std::make_shared<plugin::Provider>();
  p->resources["tiny_thing"] = thing;
  p->configure = [](plugin::ResourceData&) { return plugin::ConfigureResult{}; };
  return p;
}

// Member order matters: the service is built from the provider, and the server is given a pointer
// to the service. Destruction runs in reverse, so the server goes before the service it points to.
struct Rig {
  std::shared_ptr<plugin::Provider> provider = TinyProvider();
  plugin::GrpcProviderServer service{provider};
  std::unique_ptr<plugin::PluginServer> server;
  std::unique_ptr<tfplugin5::Provider::Stub> stub;
  tfplugin5::PlanResourceChange::Request req;
  std::string error;

  Rig() {
    auto server_cert = plugin::GenerateCertificate();
    auto client_cert = plugin::GenerateCertificate();
    auto path = plugin::NewSocketPath();
    // On failure the constructor leaves `error` set and `stub` null, so callers must check `error`
    // before Plan.
    if (!server_cert.ok() || !client_cert.ok() || !path.ok()) {
      error = "setup failed";
      return;
    }
    // Each side gets its own full certificate and only the PEM of the other's; the channel below
    // mirrors this.
    auto started = plugin::PluginServer::Start(
        {path.value,
         plugin::MutualTlsServerCredentials(server_cert.value, client_cert.value.cert_pem),
         &service,
         {}});
    if (!started.ok()) {
      error = started.err.message();
      return;
    }
    server = std::move(started.value);
    grpc::ChannelArguments args;
    // The target is a socket path and not a host name, so the name to check in the server's
    // certificate is given here.
    args.SetSslTargetNameOverride("localhost");
    stub = tfplugin5::Provider::NewStub(grpc::CreateCustomChannel(
        "unix:" + path.value,
        plugin::MutualTlsChannelCredentials(client_cert.value, server_cert.value.cert_pem), args));

    // The implied type includes the id attribute, which the value below therefore has to supply
    // along with the three from the schema.
    const plugin::Type type =
        plugin::ImpliedType(provider->resources["tiny_thing"]->schema, /*with_id=*/true);
    const Value config(ValueMap{
        {"id", Value()}, {"name", Value("example")}, {"size", Value(3)}, {"status", Value()}});
    // A null prior state means that the resource does not exist yet, so the plan is for a create.
    auto prior = plugin::MsgpackEncode(Value(), type);
    auto proposed = plugin::MsgpackEncode(config, type);
    req.set_type_name("tiny_thing");
    req.mutable_prior_state()->set_msgpack(prior.value);
    req.mutable_proposed_new_state()->set_msgpack(proposed.value);
    req.mutable_config()->set_msgpack(proposed.value);
  }

  bool Plan(tfplugin5::PlanResourceChange::Response* resp) {
    // gRPC allows a ClientContext to serve one call only, so each plan makes a new one.
    grpc::ClientContext ctx;
    // A call can succeed at the gRPC level and still carry diagnostics, so both are checked.
    return stub->PlanResourceChange(&ctx, req, resp).ok() && resp->diagnostics_size() == 0;
  }
};

void BM_PlanResourceChangeRoundTrip(benchmark::State& state) {
  // The library may run this function several times while it settles the iteration count; being
  // static, the server and certificates are set up once.
  static Rig rig;
  tfplugin5::PlanResourceChange::Response resp;
  // This first plan also brings up the connection and its TLS handshake, keeping them out of the
  // timed loop. It is skipped when setup failed, as there is no stub then.
  if (!rig.error.empty() || !rig.Plan(&resp)) {
    state.SkipWithError(rig.error.empty() ? "plan failed" : rig.error.c_str());
    return;
  }
  for (auto _ : state) {
    resp.Clear();
    benchmark::DoNotOptimize(rig.Plan(&resp));
  }
}
BENCHMARK(BM_PlanResourceChangeRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
