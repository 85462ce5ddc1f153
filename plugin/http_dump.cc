// HTTP dumps for the debug log.
#include "plugin/http_dump.h"

#include <array>
#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

#include "plugin/http_url.h"

namespace plugin {

namespace {

using Json = nlohmann::ordered_json;

// Renders a request or response as text: start line, header lines, an empty line, then the body.
// The body goes through PrettyPrintMasked, which tries it as one JSON value and otherwise line by
// line. What parses is indented, and values under exactly these case-sensitive keys are replaced
// by kSecretMask. No state is kept between calls.
constexpr std::array<std::string_view, 5> kSecretKeys = {
    "password", "privateKey", "secretAccessKey", "secret", "serviceAccountKey"};

// A matching key has its whole value replaced, object or array included; other values are searched
// at every depth.
void Mask(Json& j) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool secret = false;
      for (auto k : kSecretKeys) secret = secret || it.key() == k;
      if (secret) {
        it.value() = kSecretMask;
      } else {
        Mask(it.value());
      }
    }
  } else if (j.is_array()) {
    for (auto& e : j) Mask(e);
  }
}

// The masked, indented form of `text` when it is exactly one JSON value.
bool PrettyJson(const std::string& text, std::string& out) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  // With exceptions off, malformed text gives a discarded value, and the caller falls back to the
  // text as it came.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return false;
  Mask(j);
  // The replace handler swaps invalid UTF-8 for U+FFFD, where the default one would throw.
  out = j.dump(1, ' ', false, Json::error_handler_t::replace);
  return true;
}

std::string WithBody(std::string head, const std::string& body) {
  head += "\n";
  head += PrettyPrintMasked(body);
  return head;
}

bool IsHost(const std::string& k) {
  static const std::string kHost = "host";
  if (k.size() != kHost.size()) return false;
  for (size_t i = 0; i < k.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(k[i])) != kHost[i]) return false;
  }
  return true;
}

// POST, PUT and PATCH count even with an empty body, so their dump shows Content-Length: 0.
bool SendsBody(const HttpRequest& req) {
  const std::string& m = req.method;
  return !req.body.empty() || m == "POST" || m == "PUT" || m == "PATCH";
}

}  // namespace

std::string PrettyPrintMasked(const std::string& text) {
  std::string whole;
  try {
    if (PrettyJson(text, whole)) {
      // dump() writes no final newline, so one that ended the input is put back.
      if (!text.empty() && text.back() == '\n') whole += "\n";
      return whole;
    }
    std::string out;
    size_t start = 0;
    // Covers bodies with one JSON value per line: a line `{"a":1}` is indented, while a line `ok`
    // is copied unchanged.
    while (true) {
      size_t nl = text.find('\n', start);
      std::string line =
          text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      std::string pretty;
      out += PrettyJson(line, pretty) ? pretty : line;
      if (nl == std::string::npos) break;
      out += "\n";
      start = nl + 1;
    }
    return out;
  } catch (...) {
    return text;
  }
}

Result<std::string> DumpRequest(const HttpRequest& req) {
  Result<Url> u = Url::Parse(req.url);
  if (u.err) return {"", u.err};
  std::string uri = req.request_uri.empty() ? u.value.RequestURI() : req.request_uri;
  std::string head = req.method + " " + uri + " HTTP/1.1\n";
  std::string host = req.headers.Get("Host");
  head += "Host: " + (host.empty() ? u.value.HostPort() : host) + "\n";
  for (const auto& [k, v] : req.headers.fields()) {
    // The Host line is already written above, from the header or else from the URL.
    if (IsHost(k)) continue;
    head += k + ": " + v + "\n";
  }
  if (SendsBody(req) && req.headers.Values("Content-Length").empty()) {
    head += "Content-Length: " + std::to_string(req.body.size()) + "\n";
  }
  return {WithBody(std::move(head), req.body), {}};
}

Result<std::string> DumpResponse(const HttpResponse& resp) {
  std::string head = resp.proto + " " + resp.status + "\n";
  for (const auto& [k, v] : resp.headers.fields()) head += k + ": " + v + "\n";
  return {WithBody(std::move(head), resp.body), {}};
}

}  // namespace plugin
