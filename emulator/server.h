// A fake Korvane Ombrix admin API server for tests and demos, serving on loopback.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "emulator/options.h"

namespace ko::emulator {

// An emulator instance: start it, point a client at BaseUrl(), stop it.
class Emulator {
 public:
  Emulator();
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Starts serving in background threads; returns the base URL
  // (".../api/ombrix/v1.0/") or nothing with *error set.
  std::optional<std::string> Start(const Options& options, std::string* error = nullptr);
  // Stops serving and waits for the server threads; safe to call twice.
  void Stop();

  std::string BaseUrl() const;     // "http://127.0.0.1:PORT/api/ombrix/v1.0/"
  std::string ControlUrl() const;  // "http://127.0.0.1:PORT/__control/"
  int Port() const;
  std::string CertificatePem() const;  // PEM of the TLS certificate; empty without TLS

  // In-process access to the control API: same calls, same JSON as over HTTP.
  struct ControlAnswer {
    int status = 0;
    nlohmann::json body;
  };
  ControlAnswer Control(const std::string& method, const std::string& path,
                        const nlohmann::json& body = nullptr);

  // Shorthands for common control calls.
  void Reset();
  nlohmann::json Journal();  // the list of request records
  void ClearJournal();
  bool AddFault(const nlohmann::json& fault, std::string* error = nullptr);
  bool ForceState(const nlohmann::json& spec, std::string* error = nullptr);
  void SetDelays(const Delays& delays);
  Delays GetDelays();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ko::emulator
