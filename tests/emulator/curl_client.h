// A small libcurl client for talking to the emulator in tests, independent of our API client.
#pragma once

#include <curl/curl.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace ko::emulator::testing {

// What came back from one request. After a failure the status and body can still hold the part
// that arrived, which the tests of cut answers rely on.
struct HttpAnswer {
  CURLcode code = CURLE_OK;
  std::string error;  // curl's message when code is not CURLE_OK
  long status = 0;
  std::string body;
  std::multimap<std::string, std::string> headers;  // names in lower case

  // Text that is not JSON gives a discarded value and no exception.
  nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
  // The name must be passed in lower case, as the stored names are. A missing header gives an
  // empty string.
  std::string Header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? "" : it->second;
  }
};

// Options of one request.
struct HttpCall {
  std::string method = "GET";
  std::string url;
  std::string body;
  // Needed only to send an empty body; a non-empty one is sent without it.
  bool has_body = false;
  std::string user;  // digest user; empty: no authentication
  std::string password;
  std::string authorization;  // a literal Authorization header instead of curl's digest
  std::string ca_file;        // trust this PEM for https
};

// curl may call this many times for one body, with data that is not null-terminated. Returning
// anything other than the number of bytes received makes curl abort the transfer.
inline size_t CollectBody(char* p, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(p, size * n);
  return size * n;
}

inline size_t CollectHeader(char* p, size_t size, size_t n, void* out) {
  std::string line(p, size * n);
  size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    // The cast to unsigned char is required, since tolower is undefined for negative values.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    auto* headers = static_cast<std::multimap<std::string, std::string>*>(out);
    // Keep only the last answer's headers (digest makes curl send two requests).
    if (name.rfind("http/", 0) == 0) headers->clear();
    headers->emplace(name, value);
  } else if (line.rfind("HTTP/", 0) == 0) {
    static_cast<std::multimap<std::string, std::string>*>(out)->clear();
  }
  return size * n;
}

inline HttpAnswer Send(const HttpCall& call) {
  HttpAnswer a;
  CURL* h = curl_easy_init();
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, call.url.c_str());
  // Changes only the method word; whether a body goes out is decided by POSTFIELDS below.
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &a.body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &a.headers);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  if (call.has_body || !call.body.empty()) {
    // curl keeps this pointer without copying the data, so `call` must live until the transfer is
    // done. The explicit size lets the body contain null bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, call.body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body.size()));
  }
  // Without this header curl would label the body as form data. The list has to stay alive until
  // the transfer ends and is freed afterwards.
  curl_slist* hdrs = curl_slist_append(nullptr, "Content-Type: application/json");
  hdrs = curl_slist_append(hdrs, "Accept: application/json");
  if (!call.authorization.empty()) {
    hdrs = curl_slist_append(hdrs, ("Authorization: " + call.authorization).c_str());
  } else if (!call.user.empty()) {
    // With digest, curl first sends the request without credentials and repeats it once it has the
    // challenge, so one Send is normally two requests for the server.
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_DIGEST);
    curl_easy_setopt(h, CURLOPT_USERNAME, call.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, call.password.c_str());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, hdrs);
  if (!call.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, call.ca_file.c_str());
  a.code = curl_easy_perform(h);
  // curl does not fill the buffer for every error; the generic text for the code is the fallback.
  if (a.code != CURLE_OK) a.error = errbuf[0] ? errbuf : curl_easy_strerror(a.code);
  // Read after failures too: it gives the last status received, or 0 if no answer came.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &a.status);
  curl_slist_free_all(hdrs);
  curl_easy_cleanup(h);
  return a;
}

}  // namespace ko::emulator::testing
