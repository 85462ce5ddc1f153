// HTTP dumps for the debug log.
#include "http/dump.h"

#include <array>
#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http/url.h"

namespace http {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<std::string_view, 5> kSecretKeys = {
    "password", "privateKey", "secretAccessKey", "secret", "serviceAccountKey"};

// Member names are matched without regard to case, as the service's decoder matches them.
bool IsSecretKey(std::string_view key) {
  for (auto k : kSecretKeys) {
    if (k.size() != key.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < k.size(); ++i) {
      same = std::tolower(static_cast<unsigned char>(k[i])) ==
             std::tolower(static_cast<unsigned char>(key[i]));
    }
    if (same) return true;
  }
  return false;
}

void Mask(Json& j) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (IsSecretKey(it.key())) {
        it.value() = kSecretMask;
      } else {
        Mask(it.value());
      }
    }
  } else if (j.is_array()) {
    for (auto& e : j) Mask(e);
  }
}

// The end of the JSON string token starting at the quote s[i] (just past its closing
// quote), or npos when it does not close.
size_t StringEnd(const std::string& s, size_t i) {
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '"') {
      return i + 1;
    }
  }
  return std::string::npos;
}

// The end of the value starting at s[i]: a string, a bracketed object or array (strings
// inside skipped), or a bare word up to a separator.
size_t ValueEnd(const std::string& s, size_t i) {
  if (s[i] == '"') return StringEnd(s, i);
  if (s[i] == '{' || s[i] == '[') {
    int depth = 0;
    for (size_t k = i; k < s.size(); ++k) {
      if (s[k] == '"') {
        k = StringEnd(s, k);
        if (k == std::string::npos) return s.size();
        --k;
      } else if (s[k] == '{' || s[k] == '[') {
        ++depth;
      } else if ((s[k] == '}' || s[k] == ']') && --depth == 0) {
        return k + 1;
      }
    }
    return s.size();
  }
  size_t e = s.find_first_of(",}] \t\r\n", i);
  return e == std::string::npos ? s.size() : e;
}

// Masks `"<secret>": <value>` wherever it stands in text that is not JSON as a whole
// (cut short, followed by other text, or not valid UTF-8).
std::string MaskText(const std::string& s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    size_t q = s.find('"', i);
    if (q == std::string::npos) break;
    size_t end = StringEnd(s, q);
    if (end == std::string::npos) break;
    out.append(s, i, end - i);
    i = end;
    if (!IsSecretKey(std::string_view(s).substr(q + 1, end - q - 2))) continue;
    size_t colon = s.find_first_not_of(" \t", end);
    if (colon == std::string::npos || s[colon] != ':') continue;
    size_t v = s.find_first_not_of(" \t", colon + 1);
    if (v == std::string::npos) continue;
    out.append(s, end, v - end);
    out += std::string("\"") + kSecretMask + "\"";
    i = ValueEnd(s, v);
    if (i == std::string::npos) i = s.size();
  }
  if (i < s.size()) out.append(s, i, std::string::npos);
  return out;
}

// The masked, indented form of `text` when it is exactly one JSON value.
bool PrettyJson(const std::string& text, std::string& out) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return false;
  Mask(j);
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

bool SendsBody(const HttpRequest& req) {
  const std::string& m = req.method;
  return !req.body.empty() || m == "POST" || m == "PUT" || m == "PATCH";
}

}  // namespace

std::string PrettyPrintMasked(const std::string& text) {
  std::string whole;
  try {
    if (PrettyJson(text, whole)) {
      if (!text.empty() && text.back() == '\n') whole += "\n";
      return whole;
    }
    std::string out;
    size_t start = 0;
    while (true) {
      size_t nl = text.find('\n', start);
      std::string line =
          text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      std::string pretty;
      out += PrettyJson(line, pretty) ? pretty : MaskText(line);
      if (nl == std::string::npos) break;
      out += "\n";
      start = nl + 1;
    }
    return out;
  } catch (...) {
    return MaskText(text);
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

}  // namespace http
