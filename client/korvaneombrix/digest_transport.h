#pragma once
// HTTP Digest access authentication (MD5, qop "auth" or none) as a request transport.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "http/message.h"

namespace korvaneombrix {

// A parsed "WWW-Authenticate: Digest ..." challenge.
struct DigestChallenge {
  std::string realm, domain, nonce, opaque, stale, algorithm, qop;
};

// Parses a challenge header; "Challenge is bad" when it is not one.
base::Result<DigestChallenge> ParseDigestChallenge(const std::string& header);

// The "Authorization" value answering `c` for a request, with the client nonce `cnonce` and the
// nonce count `nc` (both used only with qop "auth"); "Alg not implemented" for other
// algorithms or qop values.
base::Result<std::string> DigestAuthorization(const DigestChallenge& c, const std::string& user,
                                              const std::string& password,
                                              const std::string& method, const std::string& uri,
                                              const std::string& cnonce, uint32_t nc = 1);

// Whether digest sessions are on by default: yes, unless KORVANE_OMBRIX_DIGEST_SESSIONS is
// "0", "false" or "off".
bool DigestSessionsFromEnvironment();

// Answers the service's digest challenges. With sessions (the default) it keeps the last
// challenge of each service address and sends later requests once, answering that challenge
// with the next nonce count; a 401 to such a request is answered once with its own fresh
// challenge, which is kept once that answer is back. The first request to an address goes out
// without credentials, and requests that start meanwhile wait until it is answered. A request is
// never sent more than twice. Without sessions every request goes out bare first and, on a 401
// challenge, once more with credentials.
class DigestTransport : public http::RoundTripper {
 public:
  DigestTransport(std::string username, std::string password, http::RoundTripperPtr inner);
  DigestTransport(std::string username, std::string password, http::RoundTripperPtr inner,
                  bool sessions);
  // "Transport is nil" when there is no inner transport.
  base::Error Check() const;
  base::Result<std::shared_ptr<http::HttpResponse>> RoundTrip(
      const http::HttpRequest& req) override;

 private:
  // What is known of one service address.
  struct Session {
    std::optional<DigestChallenge> challenge;  // the last challenge answered
    uint32_t nc = 0;                           // the last nonce count sent with its nonce
    bool probing = false;  // a request without credentials is out for the first challenge
  };
  // A request's claim: a challenge to answer with `nc`, or none (then it probes).
  struct Lease {
    std::optional<DigestChallenge> challenge;
    uint32_t nc = 0;
  };

  base::Result<std::shared_ptr<http::HttpResponse>> WithoutSession(const http::HttpRequest& req);
  base::Result<std::shared_ptr<http::HttpResponse>> WithSession(const http::HttpRequest& req);
  // Waits while another request probes `key`; then the next nonce count, or the probe.
  base::Error Acquire(const std::string& key, const base::Context* ctx, Lease* lease);
  // The count to answer the fresh challenge `c` with: 1, or the next when `key` keeps its nonce.
  uint32_t CountFor(const std::string& key, const DigestChallenge& c);
  // Keeps `c`, answered with `nc`, as the challenge of `key` and ends a probe.
  void Keep(const std::string& key, const DigestChallenge& c, uint32_t nc);
  // Ends a probe that brought no challenge to keep: a waiting request probes next.
  void EndProbe(const std::string& key);
  // The request sent again with the answer to `c` (counted `nc`).
  base::Result<std::shared_ptr<http::HttpResponse>> Answer(const http::HttpRequest& req,
                                                           const DigestChallenge& c, uint32_t nc);

  std::string username_;
  std::string password_;
  http::RoundTripperPtr inner_;
  bool sessions_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::map<std::string, Session> by_address_;
};

}  // namespace korvaneombrix
