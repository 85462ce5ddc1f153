// Whole-process figures of the plugin binary as the host launches it: time
// from spawn to the handshake line, time from Shutdown to exit, and resident
// memory after GetSchema.
#include <benchmark/benchmark.h>

#include <fstream>

#include "plugin/serve/serve_handshake.h"
#include "plugin/serve/tls_cert.h"
#include "plugin/serve/tls_credentials.h"
#include "proto/grpc_controller.grpc.pb.h"
#include "proto/tfplugin5.grpc.pb.h"
#include "tests/plugin/serve/serve_test_process.h"

namespace {

using namespace plugin::testing;
using Clock = std::chrono::steady_clock;

// Starts the plugin binary as a separate process and measures its start, its exit and its memory.
// HostEnv prepares the environment, and Session.Open launches the process, reads the handshake
// line and connects to the address found there; Session.Close asks for shutdown and waits for the
// exit. The start benchmark needs no channel and launches the process directly, while the other
// two go through Session. All of them share one client certificate.
std::string Binary() {
  const char* dir = std::getenv("KO_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/terraform-provider-korvaneombrix";
}

const plugin::Certificate& ClientCert() {
  // Kept for the whole run, because the certificate passed in the environment must be the one the
  // channel later presents.
  static const plugin::Certificate c = plugin::GenerateCertificate().value;
  return c;
}

Env HostEnv(bool tls) {
  Env env{{plugin::kMagicCookieKey, plugin::kMagicCookieValue},
          {"PLUGIN_PROTOCOL_VERSIONS", "5,6"}};
  // Without this variable the plugin is given no client certificate, and Open uses a plain channel
  // to match.
  if (tls) env["PLUGIN_CLIENT_CERT"] = ClientCert().cert_pem;
  return env;
}

// A launched plugin with its channel, as the host holds it.
struct Session {
  std::unique_ptr<Process> proc;
  std::vector<std::string> fields;
  std::shared_ptr<grpc::Channel> channel;

  bool Open(bool tls) {
    proc = Process::Launch({Binary()}, HostEnv(tls));
    if (!proc) return false;
    auto line = proc->ReadLine(std::chrono::seconds(60));
    if (!line) return false;
    fields = HandshakeFields(*line);
    // The address is read from index 3 and the server's certificate from index 5, so a line with
    // another number of fields is refused before either is used.
    if (fields.size() != 6) return false;
    if (!tls) {
      channel = Connect(fields[3], grpc::InsecureChannelCredentials());
      return true;
    }
    auto pem = plugin::PemFromHandshakeField(fields[5]);
    if (!pem.ok()) return false;
    channel = Connect(fields[3], plugin::MutualTlsChannelCredentials(ClientCert(), pem.value));
    return true;
  }

  // Shutdown, then the host closes its connection; true when the process ended.
  bool Close() {
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    ::plugin::Empty req, resp;
    ::plugin::GRPCController::NewStub(channel)->Shutdown(&ctx, req, &resp);
    // Dropped before the wait, so that the plugin is not left with an open connection from this
    // side while it shuts down.
    channel.reset();
    return proc->ExitStatus(std::chrono::seconds(10)).has_value();
  }
};

long ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 tests for a prefix. From "VmRSS: 20480 kB" the first six characters
    // are cut, and stol skips the blanks and stops at the unit, giving 20480.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  // Reached when the process has no status file or the file has no such line.
  return -1;
}

void BM_SpawnToHandshake(benchmark::State& state) {
  const bool tls = state.range(0) != 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto p = Process::Launch({Binary()}, HostEnv(tls));
    auto line = p ? p->ReadLine(std::chrono::seconds(60)) : std::nullopt;
    const auto t1 = Clock::now();
    if (!line) {
      state.SkipWithError("no handshake line");
      break;
    }
    // Only the span from t0 to t1 counts; stopping the process below is left out, and waiting for
    // its exit keeps it from overlapping the next launch.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    kill(p->pid(), SIGTERM);
    p->ExitStatus(std::chrono::seconds(10));
  }
}
BENCHMARK(BM_SpawnToHandshake)
    ->ArgName("tls")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ShutdownToExit(benchmark::State& state) {
  for (auto _ : state) {
    Session s;
    int status = 0;
    // The health check makes sure that the connection works before the clock starts, so connecting
    // is not counted as shutdown time.
    if (!s.Open(true) || !HealthCheck(s.channel, "plugin", &status).ok()) {
      state.SkipWithError("no session");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    const auto t0 = Clock::now();
    if (!s.Close()) state.SkipWithError("plugin did not exit");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}
BENCHMARK(BM_ShutdownToExit)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ResidentMemoryAfterGetSchema(benchmark::State& state) {
  // Both figures are overwritten on each pass, so the counters show the last process and not an
  // average.
  long kb = 0;
  long at_handshake_kb = 0;
  for (auto _ : state) {
    Session s;
    if (!s.Open(true)) {
      state.SkipWithError("no session");
      break;
    }
    at_handshake_kb = ResidentKb(s.proc->pid());
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    tfplugin5::GetProviderSchema::Request req;
    tfplugin5::GetProviderSchema::Response resp;
    if (!tfplugin5::Provider::NewStub(s.channel)->GetSchema(&ctx, req, &resp).ok()) {
      state.SkipWithError("GetSchema failed");
      break;
    }
    // Must be read before Close, since the /proc entry goes away with the process.
    kb = ResidentKb(s.proc->pid());
    s.Close();
  }
  state.counters["rss_kB"] = static_cast<double>(kb);
  // What start-up alone costs, before the first call.
  state.counters["rss_at_handshake_kB"] = static_cast<double>(at_handshake_kb);
}
BENCHMARK(BM_ResidentMemoryAfterGetSchema)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
