// The HTTP logging transport.
#include "http/logging_transport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/log.h"
#include "base/quote.h"
#include "http/dump.h"

namespace http {

using base::DetailedError;
using base::Log;
using base::QuoteString;

namespace {

// A framing line of the dumps: `title` padded with dashes to 53 characters.
std::string Frame(const std::string& title) {
  std::string s = title;
  // The 14 characters of "---[ REQUEST ]" are followed by 39 dashes, and an empty title gives a
  // closing line of 53. A title longer than 53 characters would be cut.
  s.resize(53, '-');
  return s;
}

}  // namespace

bool HttpDumpsEnabled() {
  const char* raw = std::getenv("OQ_LOG");
  const std::string value = raw ? raw : "";
  std::string level = value;
  // Only this copy is upper-cased, so "debug" matches while the warning below can still quote the
  // original spelling.
  std::transform(level.begin(), level.end(), level.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // Unset and empty both mean no dumps, without the warning an unknown level gets.
  if (level.empty()) return false;
  if (level == "TRACE" || level == "DEBUG") return true;
  if (level == "INFO" || level == "WARN" || level == "ERROR") return false;
  // The value as the user wrote it.
  Log("WARN", "Invalid log level: " + QuoteString(value) +
                  ". Defaulting to level: TRACE. Valid levels are: [TRACE DEBUG INFO WARN ERROR]");
  return true;
}

LoggingTransport::LoggingTransport(std::string name, RoundTripperPtr inner)
    : name_(std::move(name)), inner_(std::move(inner)), dump_(HttpDumpsEnabled()) {}

Result<std::shared_ptr<HttpResponse>> LoggingTransport::RoundTrip(const HttpRequest& req) {
  if (!inner_) return {nullptr, Error("Transport is nil")};
  if (dump_) {
    Result<std::string> d = DumpRequest(req);
    // A request that cannot be dumped, such as one whose URL does not parse, is only logged; it
    // still goes to the inner transport, which decides its fate.
    if (d.err) {
      Log("ERROR", name_ + " API Request error: " + DetailedError(d.err.message()));
    } else {
      Log("DEBUG", name_ + " API Request Details:\n" + Frame("---[ REQUEST ]") + "\n" + d.value +
                       "\n" + Frame(""));
    }
  }
  Result<std::shared_ptr<HttpResponse>> r = inner_->RoundTrip(req);
  // A failed exchange has no response to dump, so its error goes back to the caller as it came.
  if (r.err || !r.value || !dump_) return r;
  Result<std::string> d = DumpResponse(*r.value);
  if (d.err) {
    Log("ERROR", name_ + " API Response error: " + DetailedError(d.err.message()));
  } else {
    Log("DEBUG", name_ + " API Response Details:\n" + Frame("---[ RESPONSE ]") + "\n" + d.value +
                     "\n" + Frame(""));
  }
  // The caller gets the inner transport's result unchanged: masking and re-indenting happen in the
  // dump's own string, not in the response body.
  return r;
}

RoundTripperPtr NewLoggingHTTPTransport(const std::string& name, RoundTripperPtr inner) {
  return std::make_shared<LoggingTransport>(name, std::move(inner));
}

}  // namespace http
