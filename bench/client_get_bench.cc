// An authenticated GET through the client's transport chain (logging, digest, libcurl)
// against the in-process emulator on loopback: time per call, HTTP requests per call and
// TCP connections opened per 100 calls.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "client/korvaneombrix/digest_transport.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "emulator/server.h"
#include "http/curl_transport.h"
#include "http/logging_transport.h"

namespace {

using namespace korvaneombrix;

// Arg 0: the emulator keeps connections open (1) or closes each after one answer (0).
void BM_AuthenticatedGet(benchmark::State& state) {
  unsetenv("OQ_LOG");
  ko::emulator::Options opts;
  opts.keep_alive = state.range(0) == 1;
  ko::emulator::Emulator emu;
  std::string error;
  auto base = emu.Start(opts, &error);
  if (!base) {
    state.SkipWithError(error.c_str());
    return;
  }
  // A client over its own, fresh connection pool.
  auto new_client = [&](const std::shared_ptr<http::CurlTransport>& curl) {
    auto digest = std::make_shared<DigestTransport>(opts.public_key, opts.private_key, curl);
    auto c = Client::NewClient(http::NewLoggingHTTPTransport("Korvane Ombrix", digest));
    if (Error e = c->SetBaseURL(*base)) state.SkipWithError(e.message().c_str());
    return c;
  };
  const Context* ctx = Context::Background();
  OrderedJson body = {{"name", "bench"}};
  auto setup = new_client(std::make_shared<http::CurlTransport>());
  auto create = setup->NewRequest(ctx, "POST", "groups", &body);
  nlohmann::json project;
  Target into;
  into.decode = [&](const nlohmann::json& j) {
    project = j;
    return Error();
  };
  if (setup->Do(ctx, create.value, into).err) {
    state.SkipWithError("cannot create the project");
    return;
  }
  // The measured calls start with an empty pool, so its first connection is counted.
  auto curl = std::make_shared<http::CurlTransport>();
  auto client = new_client(curl);
  auto get =
      client->NewRequest(ctx, "GET", "groups/" + PathEscape(project.value("id", "")), nullptr);
  emu.ClearJournal();
  long opened_before = curl->Stats().connections_opened;
  int64_t calls = 0, failures = 0;
  for (auto _ : state) {
    RespErr r = client->Do(ctx, get.value);
    failures += r.err ? 1 : 0;
    ++calls;
  }
  double requests = static_cast<double>(emu.Journal().size());
  double opened = static_cast<double>(curl->Stats().connections_opened - opened_before);
  state.counters["http_requests_per_call"] = requests / static_cast<double>(calls);
  state.counters["connections_per_100_calls"] = 100.0 * opened / static_cast<double>(calls);
  state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_AuthenticatedGet)
    ->ArgName("keep_alive")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

// The default transport alone against a plain loopback server that keeps connections open
// and sends without delay: what the pool does when the server allows reuse.
void BM_PooledGetReference(benchmark::State& state) {
  httplib::Server server;
  server.set_keep_alive_max_count(100000);
  server.set_tcp_nodelay(true);
  server.Get("/.*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread t([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  http::CurlTransport curl;
  http::HttpRequest req;
  req.url = "http://127.0.0.1:" + std::to_string(port) + "/api/ombrix/v1.0/groups";
  int64_t calls = 0, failures = 0;
  for (auto _ : state) {
    failures += curl.RoundTrip(req).err ? 1 : 0;
    ++calls;
  }
  state.counters["connections_per_100_calls"] =
      100.0 * static_cast<double>(curl.Stats().connections_opened) / static_cast<double>(calls);
  state.counters["failures"] = static_cast<double>(failures);
  server.stop();
  t.join();
}
BENCHMARK(BM_PooledGetReference)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
