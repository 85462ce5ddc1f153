// HTTP Digest authentication (RFC 2617, MD5, qop "auth") for one key pair, with nonces that
// authenticate a bounded number of requests for a bounded time.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "emulator/options.h"

namespace ko::emulator {

// Outcome of checking one request's "Authorization" header.
struct DigestVerdict {
  bool ok = false;
  bool header_present = false;
  bool stale = false;  // the answer was right but its nonce expired or is used up
  std::string detail;  // why it failed
  std::map<std::string, std::string> params;  // parsed header, without "response"
};

// Issues nonces and verifies digest answers; safe to use from several threads.
class DigestAuth {
 public:
  DigestAuth(std::string realm, std::string username, std::string password,
             NoncePolicy policy = {});

  // A fresh "WWW-Authenticate" value with a new nonce; `stale` adds stale=true.
  std::string Challenge(bool stale = false);

  // Checks the header of a request with this method and request-line target. The HTTP
  // library hands header values over percent-decoded, so the header's uri is compared with
  // decoded_target too; the digest itself is always computed over the raw target.
  DigestVerdict Verify(const std::string& method, const std::string& target,
                       const std::string& decoded_target, const std::string& authorization);

  // Forgets every nonce issued so far.
  void Reset();

  // The bounds of nonce use; changes apply to every nonce, those issued before included.
  NoncePolicy Policy();
  void SetPolicy(const NoncePolicy& policy);

 private:
  struct Nonce {
    std::chrono::steady_clock::time_point issued;
    std::set<unsigned long> counts;  // every nc accepted with it
  };
  std::string realm_, username_, password_;
  std::mutex mu_;
  NoncePolicy policy_;
  std::unordered_map<std::string, Nonce> nonces_;
  std::deque<std::string> order_;
};

// Lower-case hexadecimal MD5 of the text.
std::string Md5Hex(const std::string& text);

// Lower-case hexadecimal text of n cryptographically random bytes.
std::string RandomHex(size_t n);

// Parses the parameters of a "Digest ..." header; false when malformed.
bool ParseDigestParams(const std::string& header, std::map<std::string, std::string>* out);

}  // namespace ko::emulator
