// Latency of every single call, to find stalls that a mean hides: the plugin
// binary is launched as the host launches it (mutual TLS), then 10,000
// PlanResourceChange calls go back to back on one connection, and 10,000 more
// in bursts spread over 10 s with idle gaps. Prints one "figure<TAB>value"
// line per figure, and the times (since the plugin started) of slow calls.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "korvaneombrix/provider.h"
#include "plugin/msgpack_codec.h"
#include "plugin/serve/serve_handshake.h"
#include "plugin/serve/tls_cert.h"
#include "plugin/serve/tls_credentials.h"
#include "plugin/type.h"
#include "proto/tfplugin5.grpc.pb.h"
#include "tests/plugin/serve/serve_test_process.h"

namespace {

using namespace plugin::testing;
using Clock = std::chrono::steady_clock;
using plugin::Value;

constexpr const char* kType = "korvaneombrix_project";
constexpr int kCalls = 10000;
constexpr double kSlowMs = 5.0;

std::string Binary() {
  const char* dir = std::getenv("KO_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/terraform-provider-korvaneombrix";
}

// A create plan of the type: required strings set, everything else null.
tfplugin5::PlanResourceChange::Request PlanRequest() {
  auto provider = korvaneombrix::Provider();
  const plugin::SchemaMap& schema = provider->resources.at(kType)->schema;
  plugin::ValueMap attrs{{"id", Value()}};
  for (const auto& [name, s] : schema) {
    attrs[name] = (s.required && s.type == plugin::Kind::String) ? Value("probe") : Value();
  }
  const plugin::Type type = plugin::ImpliedType(schema, /*with_id=*/true);
  const std::string proposed = plugin::MsgpackEncode(Value(attrs), type).value;
  tfplugin5::PlanResourceChange::Request req;
  req.set_type_name(kType);
  req.mutable_prior_state()->set_msgpack(plugin::MsgpackEncode(Value(), type).value);
  req.mutable_proposed_new_state()->set_msgpack(proposed);
  req.mutable_config()->set_msgpack(proposed);
  return req;
}

struct Series {
  std::vector<double> ms;                       // latency of each call
  std::vector<std::pair<double, double>> slow;  // (seconds since the plugin started, ms)
};

struct Plugin {
  std::unique_ptr<Process> proc;
  std::shared_ptr<grpc::Channel> channel;
  std::unique_ptr<tfplugin5::Provider::Stub> stub;
  Clock::time_point started;

  bool Start() {
    const plugin::Certificate client = plugin::GenerateCertificate().value;
    started = Clock::now();
    proc = Process::Launch({Binary()}, {{plugin::kMagicCookieKey, plugin::kMagicCookieValue},
                                        {"PLUGIN_PROTOCOL_VERSIONS", "5"},
                                        {"PLUGIN_CLIENT_CERT", client.cert_pem}});
    if (!proc) return false;
    auto line = proc->ReadLine(std::chrono::seconds(30));
    if (!line) return false;
    const std::vector<std::string> f = HandshakeFields(*line);
    if (f.size() != 6) return false;
    auto pem = plugin::PemFromHandshakeField(f[5]);
    if (!pem.ok()) return false;
    channel = Connect(f[3], plugin::MutualTlsChannelCredentials(client, pem.value));
    stub = tfplugin5::Provider::NewStub(channel);
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    tfplugin5::GetProviderSchema::Request req;
    tfplugin5::GetProviderSchema::Response resp;
    return stub->GetSchema(&ctx, req, &resp).ok();
  }

  // One call; its latency in milliseconds, or a negative value on failure.
  double Plan(const tfplugin5::PlanResourceChange::Request& req) {
    tfplugin5::PlanResourceChange::Response resp;
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    const auto t0 = Clock::now();
    const bool ok = stub->PlanResourceChange(&ctx, req, &resp).ok() && resp.diagnostics_size() == 0;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    return ok ? ms : -1;
  }

  double Health() {
    int status = 0;
    const auto t0 = Clock::now();
    const bool ok = HealthCheck(channel, "plugin", &status).ok();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    return ok ? ms : -1;
  }

  void Record(Series* s, double ms) {
    s->ms.push_back(ms);
    if (ms > kSlowMs || ms < 0) {
      s->slow.push_back({std::chrono::duration<double>(Clock::now() - started).count(), ms});
    }
  }
};

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

void Report(const char* name, const Series& s) {
  const double max = s.ms.empty() ? 0 : *std::max_element(s.ms.begin(), s.ms.end());
  const bool failed = std::any_of(s.ms.begin(), s.ms.end(), [](double m) { return m < 0; });
  std::printf("%s_calls\t%zu\n", name, s.ms.size());
  std::printf("%s_failed\t%d\n", name, failed ? 1 : 0);
  std::printf("%s_median_ms\t%.3f\n", name, Quantile(s.ms, 0.5));
  std::printf("%s_p999_ms\t%.3f\n", name, Quantile(s.ms, 0.999));
  std::printf("%s_max_ms\t%.3f\n", name, max);
  std::printf("%s_over_5ms\t%zu\n", name, s.slow.size());
  std::string at;
  for (size_t i = 0; i < s.slow.size() && i < 20; ++i) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%.2fs:%.0fms", i ? "," : "", s.slow[i].first,
                  s.slow[i].second);
    at += buf;
  }
  std::printf("%s_slow_calls\t%s\n", name, at.empty() ? "-" : at.c_str());
}

}  // namespace

int main() {
  const tfplugin5::PlanResourceChange::Request req = PlanRequest();
  Plugin p;
  if (!p.Start()) {
    std::fprintf(stderr, "cannot start the plugin: %s\n", p.proc ? p.proc->Stderr().c_str() : "");
    return 1;
  }

  Series back_to_back;
  for (int i = 0; i < kCalls; ++i) p.Record(&back_to_back, p.Plan(req));

  // 50 bursts of 200 calls, one every 200 ms: most of the time the plugin idles.
  Series spread;
  const auto t0 = Clock::now();
  for (int burst = 0; burst < 50; ++burst) {
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(200 * burst));
    for (int i = 0; i < kCalls / 50; ++i) p.Record(&spread, p.Plan(req));
  }

  // The plan's own cost: its round trip minus a health check's, medians of 2,000 each.
  std::vector<double> plan, health;
  for (int i = 0; i < 2000; ++i) {
    plan.push_back(p.Plan(req));
    health.push_back(p.Health());
  }

  Report("back_to_back", back_to_back);
  Report("spread", spread);
  std::printf("plan_roundtrip_us\t%.1f\n", Quantile(plan, 0.5) * 1000);
  std::printf("health_roundtrip_us\t%.1f\n", Quantile(health, 0.5) * 1000);
  std::printf("plan_minus_health_us\t%.1f\n", (Quantile(plan, 0.5) - Quantile(health, 0.5)) * 1000);
  kill(p.proc->pid(), SIGTERM);
  p.proc->ExitStatus(std::chrono::seconds(10));
  return 0;
}
