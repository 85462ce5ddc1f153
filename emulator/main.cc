// korvaneombrix-emulator: serves a fake Korvane Ombrix admin API on loopback.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "emulator/duration.h"
#include "emulator/server.h"

namespace {

const char* kUsage =
    "usage: korvaneombrix-emulator [flags]\n"
    "  --addr HOST:PORT            listen address (default 127.0.0.1:0, a free port)\n"
    "  --allow-remote              allow a non-loopback HOST\n"
    "  --public-key KEY            accepted public key (default demo-public-key)\n"
    "  --private-key KEY           accepted private key (default demo-private-key)\n"
    "  --tls                       serve HTTPS with a fresh self-signed certificate\n"
    "  --tls-cert-out FILE         write that certificate as PEM to FILE\n"
    "  --keep-alive                keep connections open between requests\n"
    "  --no-control                serve only the public API (no /__control/ calls)\n"
    "  --cluster-create-delay D    CREATING -> IDLE (default 2s)\n"
    "  --cluster-update-delay D    UPDATING -> IDLE (default 2s)\n"
    "  --cluster-delete-delay D    DELETING -> gone (default 2s)\n"
    "  --peer-delay D              peer pending -> AVAILABLE, TERMINATING -> gone (default 2s)\n"
    "  --snapshot-delay D          queued -> completed (default 2s)\n"
    "  --restore-delay D           restore job -> finished (default 2s)\n"
    "  --latency-ms N              every public API answer waits N ms first (default 0)\n"
    "  --nonce-uses N              requests one digest nonce authenticates (default 100)\n"
    "  --nonce-lifetime D          time a digest nonce authenticates requests (default 5m)\n"
    "  --no-nonce-reuse            a digest nonce authenticates one request only\n"
    "  --page-size N               list answers' page size when the query names none (default "
    "100)\n"
    "  --quiet                     no request log on stderr\n"
    "Durations: milliseconds (250) or Go-style (200ms, 5s, 1m30s).\n"
    "The first line on stdout is the base URL; SIGTERM or SIGINT stops the server.\n";

// Splits at the last colon, so an IPv6 host keeps its own: "[::1]:8080" gives host "::1" and port
// 8080. The options stay untouched when it returns false.
bool ParseAddr(const std::string& addr, ko::emulator::Options* o) {
  size_t colon = addr.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = addr.substr(0, colon), port = addr.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  // The digit and length checks run before stoi, which therefore sees at most 99999 and cannot
  // throw.
  if (host.empty() || port.empty() || port.find_first_not_of("0123456789") != std::string::npos ||
      port.size() > 5 || std::stoi(port) > 65535) {
    return false;
  }
  o->host = host;
  o->port = std::stoi(port);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using ko::emulator::Millis;
  ko::emulator::Options o;
  o.delays = {Millis(2000), Millis(2000), Millis(2000), Millis(2000), Millis(2000), Millis(2000)};
  bool quiet = false;
  std::string page_size;
  struct DelayFlag {
    const char* name;
    Millis* target;
  } delay_flags[] = {
      {"--cluster-create-delay", &o.delays.cluster_create},
      {"--cluster-update-delay", &o.delays.cluster_update},
      {"--cluster-delete-delay", &o.delays.cluster_delete},
      {"--peer-delay", &o.delays.peer},
      {"--snapshot-delay", &o.delays.snapshot},
      {"--restore-delay", &o.delays.restore},
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    size_t eq = arg.find('=');
    bool has_inline = arg.rfind("--", 0) == 0 && eq != std::string::npos;
    if (has_inline) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    auto need_value = [&]() -> bool {
      if (has_inline) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    bool handled = true;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--tls") {
      o.tls = true;
    } else if (arg == "--allow-remote") {
      o.allow_remote = true;
    } else if (arg == "--keep-alive") {
      o.keep_alive = true;
    } else if (arg == "--no-control") {
      o.control_api = false;
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (arg == "--no-nonce-reuse") {
      o.nonces.reuse = false;
    } else if (arg == "--latency-ms" || arg == "--nonce-uses") {
      char* end = nullptr;
      long n = need_value() ? std::strtol(value.c_str(), &end, 10) : -1;
      bool ok = end != nullptr && end != value.c_str() && *end == '\0' &&
                (arg == "--latency-ms" ? n >= 0 && n <= 60000 : n >= 1);
      if (!ok) {
        std::cerr << "bad " << arg << " " << value
                  << (arg == "--latency-ms" ? " (want 0 to 60000)\n" : " (want 1 or more)\n");
        return 2;
      }
      if (arg == "--latency-ms") o.latency = Millis(n);
      if (arg == "--nonce-uses") o.nonces.max_uses = n;
    } else if (arg == "--nonce-lifetime") {
      auto d = need_value() ? ko::emulator::ParseDuration(value) : std::nullopt;
      if (!d) {
        std::cerr << "bad duration for " << arg << ": " << value << "\n";
        return 2;
      }
      o.nonces.lifetime = *d;
    } else if (arg == "--page-size") {
      if (!need_value()) {
        std::cerr << "missing value for " << arg << "\n" << kUsage;
        return 2;
      }
      page_size = value;
    } else if (arg == "--addr" || arg == "--public-key" || arg == "--private-key" ||
               arg == "--tls-cert-out") {
      if (!need_value()) {
        std::cerr << "missing value for " << arg << "\n" << kUsage;
        return 2;
      }
      if (arg == "--addr" && !ParseAddr(value, &o)) {
        std::cerr << "bad --addr " << value << " (want HOST:PORT)\n";
        return 2;
      }
      if (arg == "--public-key") o.public_key = value;
      if (arg == "--private-key") o.private_key = value;
      if (arg == "--tls-cert-out") o.tls_cert_out = value;
    } else {
      handled = false;
    }
    for (auto& f : delay_flags) {
      if (handled || arg != f.name) continue;
      handled = true;
      auto d = need_value() ? ko::emulator::ParseDuration(value) : std::nullopt;
      if (!d) {
        std::cerr << "bad duration for " << arg << ": " << value << "\n";
        return 2;
      }
      *f.target = *d;
    }
    if (!handled) {
      std::cerr << "unknown flag " << arg << "\n" << kUsage;
      return 2;
    }
  }
  if (!o.tls_cert_out.empty() && !o.tls) {
    std::cerr << "--tls-cert-out needs --tls\n";
    return 2;
  }
  if (!quiet) o.log = [](const std::string& line) { std::cerr << line << std::endl; };

  // Block the stop signals before any thread starts, so that only sigwait sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  ko::emulator::Emulator emulator;
  std::string error;
  auto url = emulator.Start(o, &error);
  if (!url) {
    std::cerr << "[ERROR] " << error << std::endl;
    return 1;
  }
  if (!page_size.empty()) {
    char* end = nullptr;
    long size = std::strtol(page_size.c_str(), &end, 10);
    if (*end != '\0') size = 0;
    auto set = emulator.Control("PUT", "paging", {{"pageSize", size}});
    if (set.status != 200) {
      std::cerr << "bad --page-size " << page_size << " (want 1 to 500)" << std::endl;
      return 2;
    }
  }
  std::cout << *url << std::endl;
  std::cerr << "[INFO] korvaneombrix emulator serving " << *url << " (control API at "
            << emulator.ControlUrl() << ")" << std::endl;
  int sig = 0;
  sigwait(&stop_signals, &sig);
  std::cerr << "[INFO] signal " << sig << " received, stopping" << std::endl;
  emulator.Stop();
  return 0;
}
