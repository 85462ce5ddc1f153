#pragma once
// HTTP Digest access authentication (MD5, qop "auth" or none) as a request transport.

#include <string>

#include "http/message.h"

namespace korvaneombrix {

// A parsed "WWW-Authenticate: Digest ..." challenge.
struct DigestChallenge {
  std::string Realm, Domain, Nonce, Opaque, Stale, Algorithm, Qop;
};

// Parses a challenge header; "Challenge is bad" when it is not one.
base::Result<DigestChallenge> ParseDigestChallenge(const std::string& header);

// The "Authorization" value answering `c` for a request, with the client nonce `cnonce`
// (used only with qop "auth"); "Alg not implemented" for other algorithms or qop values.
base::Result<std::string> DigestAuthorization(const DigestChallenge& c, const std::string& user,
                                              const std::string& password,
                                              const std::string& method, const std::string& uri,
                                              const std::string& cnonce);

// Sends each request without credentials and, on a 401 challenge, once more with them.
// Keeps nothing between requests.
class DigestTransport : public http::RoundTripper {
 public:
  DigestTransport(std::string username, std::string password, http::RoundTripperPtr inner);
  // "Transport is nil" when there is no inner transport.
  base::Error Check() const;
  base::Result<std::shared_ptr<http::HttpResponse>> RoundTrip(
      const http::HttpRequest& req) override;

 private:
  std::string username_;
  std::string password_;
  http::RoundTripperPtr inner_;
};

}  // namespace korvaneombrix
