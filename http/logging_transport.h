#pragma once
// A transport that dumps requests and responses to the debug log when "OQ_LOG" asks for it.

#include <string>

#include "http/message.h"

namespace http {

// True when the log level in "OQ_LOG" turns HTTP dumps on (DEBUG, TRACE, or an invalid
// level, which counts as TRACE after a warning).
bool HttpDumpsEnabled();

// Passes requests to `inner`, logging both directions at debug level.
class LoggingTransport : public RoundTripper {
 public:
  // Reads the log level once, here.
  LoggingTransport(std::string name, RoundTripperPtr inner);
  Result<std::shared_ptr<HttpResponse>> RoundTrip(const HttpRequest& req) override;

 private:
  std::string name_;
  RoundTripperPtr inner_;
  bool dump_;
};

// A logging transport named `name` (e.g. "Korvane Ombrix") around `inner`.
RoundTripperPtr NewLoggingHTTPTransport(const std::string& name, RoundTripperPtr inner);

}  // namespace http
