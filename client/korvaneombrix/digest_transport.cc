// Digest authentication: challenge parsing, the response digest, sessions and the retry.
#include "client/korvaneombrix/digest_transport.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/log.h"
#include "http/url.h"

namespace korvaneombrix {

namespace {

// Whitespace removed around the header and again after the scheme name.
constexpr const char* kBlanks = " \n\r\t";

// Strips characters of the set `chars` from both ends and leaves inner ones alone. Trimming quotes
// from "abc" with its quotes finds b = 1 and e = 3, so substr(1, 3) yields abc. Text made up only
// of such characters returns early, because substr would throw for a start of npos.
std::string Trim(const std::string& s, const char* chars) {
  size_t b = s.find_first_not_of(chars);
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(chars);
  return s.substr(b, e - b + 1);
}

// Writes two digits per byte, high half first: 0xAF gives 10 and 15, hence "af". The letter case
// matters, since these digits are themselves hashed again in DigestAuthorization.
std::string Hex(const unsigned char* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[p[i] >> 4]);
    out.push_back(kDigits[p[i] & 15]);
  }
  return out;
}

// The lower-case hexadecimal MD5 digest of `text`.
std::string Md5Hex(const std::string& text) {
  // Sized for the largest digest OpenSSL can produce; len then receives the real length, 16 bytes
  // for MD5, which makes 32 digits.
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(text.data(), text.size(), md, &len, EVP_md5(), nullptr) != 1) return "";
  return Hex(md, len);
}

// 16 lower-case hexadecimal digits from 8 random bytes.
base::Result<std::string> NewCnonce() {
  unsigned char b[8];
  // RAND_bytes returns 1 only on success, and the buffer must not be used otherwise.
  if (RAND_bytes(b, sizeof b) != 1)
    return {"", base::Error("no random bytes for the client nonce")};
  return {Hex(b, sizeof b), {}};
}

// True for the challenges this transport can answer: MD5, qop "auth" or none.
bool Answerable(const DigestChallenge& c) {
  return c.algorithm == "MD5" && (c.qop.empty() || c.qop == "auth");
}

// The service address a request goes to: sessions are kept per address.
std::string AddressOf(const std::string& url) {
  base::Result<http::Url> u = http::Url::Parse(url);
  return u.err ? url : u.value.Scheme() + "://" + u.value.HostPort();
}

// Says once per process, in the debug log, whether digest sessions are in use.
void LogSessionsOnce(bool on) {
  static std::once_flag logged;
  std::call_once(logged, [on] {
    if (!base::VerboseLogEnabled()) return;
    base::Log("DEBUG", on ? "digest sessions: on (a request answers the last challenge of its "
                            "service address, counted by nc)"
                          : "digest sessions: off (KORVANE_OMBRIX_DIGEST_SESSIONS): every request "
                            "is sent without credentials first");
  });
}

}  // namespace

base::Result<DigestChallenge> ParseDigestChallenge(const std::string& header) {
  const base::Error bad("Challenge is bad");
  std::string s = Trim(header, kBlanks);
  if (s.rfind("Digest ", 0) != 0) return bad;
  s = Trim(s.substr(7), kBlanks);
  DigestChallenge c;
  size_t start = 0;
  while (true) {
    size_t sep = s.find(", ", start);
    std::string part = s.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    size_t eq = part.find('=');
    if (eq == std::string::npos) return bad;
    std::string key = part.substr(0, eq);
    std::string value = Trim(part.substr(eq + 1), "\"");
    if (key == "realm") {
      c.realm = value;
    } else if (key == "domain") {
      c.domain = value;
    } else if (key == "nonce") {
      c.nonce = value;
    } else if (key == "opaque") {
      c.opaque = value;
    } else if (key == "stale") {
      c.stale = value;
    } else if (key == "algorithm") {
      c.algorithm = value;
    } else if (key == "qop") {
      c.qop = value;
    } else {
      return bad;
    }
    if (sep == std::string::npos) break;
    start = sep + 2;
  }
  if (c.algorithm.empty()) c.algorithm = "MD5";
  return {c, {}};
}

base::Result<std::string> DigestAuthorization(const DigestChallenge& c, const std::string& user,
                                              const std::string& password,
                                              const std::string& method, const std::string& uri,
                                              const std::string& cnonce, uint32_t count) {
  if (!Answerable(c)) return {"", base::Error("Alg not implemented")};
  char nc[9];
  std::snprintf(nc, sizeof nc, "%08x", count);
  std::string ha1 = Md5Hex(user + ":" + c.realm + ":" + password);
  std::string ha2 = Md5Hex(method + ":" + uri);
  std::string response = c.qop.empty() ? Md5Hex(ha1 + ":" + c.nonce + ":" + ha2)
                                       : Md5Hex(ha1 + ":" + c.nonce + ":" + std::string(nc) + ":" +
                                                cnonce + ":" + c.qop + ":" + ha2);
  std::string h = "Digest username=\"" + user + "\", realm=\"" + c.realm + "\", nonce=\"" +
                  c.nonce + "\", uri=\"" + uri + "\", response=\"" + response + "\", algorithm=\"" +
                  c.algorithm + "\"";
  if (!c.opaque.empty()) h += ", opaque=\"" + c.opaque + "\"";
  if (!c.qop.empty()) h += ", qop=" + c.qop + ", nc=" + nc + ", cnonce=\"" + cnonce + "\"";
  return {h, {}};
}

bool DigestSessionsFromEnvironment() {
  const char* v = std::getenv("KORVANE_OMBRIX_DIGEST_SESSIONS");
  if (v == nullptr) return true;
  std::string s = v;
  return s != "0" && s != "false" && s != "off";
}

DigestTransport::DigestTransport(std::string username, std::string password,
                                 http::RoundTripperPtr inner)
    : DigestTransport(std::move(username), std::move(password), std::move(inner),
                      DigestSessionsFromEnvironment()) {}

DigestTransport::DigestTransport(std::string username, std::string password,
                                 http::RoundTripperPtr inner, bool sessions)
    : username_(std::move(username)),
      password_(std::move(password)),
      inner_(std::move(inner)),
      sessions_(sessions) {}

// Lets the owner detect a missing inner transport before sending; RoundTrip repeats the test for
// itself.
base::Error DigestTransport::Check() const {
  return inner_ ? base::Error() : base::Error("Transport is nil");
}

base::Result<std::shared_ptr<http::HttpResponse>> DigestTransport::RoundTrip(
    const http::HttpRequest& req) {
  if (!inner_) return {nullptr, base::Error("Transport is nil")};
  LogSessionsOnce(sessions_);
  return sessions_ ? WithSession(req) : WithoutSession(req);
}

base::Result<std::shared_ptr<http::HttpResponse>> DigestTransport::Answer(
    const http::HttpRequest& req, const DigestChallenge& c, uint32_t nc) {
  std::string cnonce;
  if (!c.qop.empty()) {
    base::Result<std::string> n = NewCnonce();
    if (n.err) return {nullptr, n.err};
    cnonce = n.value;
  }
  std::string uri = req.request_uri.empty() ? http::RequestURIOf(req.url) : req.request_uri;
  base::Result<std::string> auth =
      DigestAuthorization(c, username_, password_, req.method, uri, cnonce, nc);
  if (auth.err) return {nullptr, auth.err};
  // The request is held by value, so its body bytes are kept for a second send.
  http::HttpRequest authorized = req;
  authorized.headers.Set("Authorization", auth.value);
  return inner_->RoundTrip(authorized);
}

namespace {

// The challenge of a 401 answer, or the error that ends the request.
base::Result<DigestChallenge> ChallengeOf(const http::HttpResponse& resp) {
  std::vector<std::string> challenges = resp.headers.Values("WWW-Authenticate");
  base::Result<DigestChallenge> c =
      ParseDigestChallenge(challenges.empty() ? "" : challenges.front());
  if (!c.err && !Answerable(c.value)) return base::Error("Alg not implemented");
  return c;
}

bool IsChallenge(const base::Result<std::shared_ptr<http::HttpResponse>>& r) {
  return !r.err && r.value != nullptr && r.value->status_code == 401;
}

}  // namespace

base::Result<std::shared_ptr<http::HttpResponse>> DigestTransport::WithoutSession(
    const http::HttpRequest& req) {
  base::Result<std::shared_ptr<http::HttpResponse>> first = inner_->RoundTrip(req);
  if (!IsChallenge(first)) return first;
  base::Result<DigestChallenge> c = ChallengeOf(*first.value);
  if (c.err) return {nullptr, c.err};
  return Answer(req, c.value, 1);
}

base::Result<std::shared_ptr<http::HttpResponse>> DigestTransport::WithSession(
    const http::HttpRequest& req) {
  const std::string key = AddressOf(req.url);
  Lease lease;
  if (base::Error e = Acquire(key, req.ctx, &lease)) return {nullptr, e};
  if (!lease.challenge) {
    // The probe: today's exchange, whose challenge the waiting requests then answer. A fresh
    // nonce is shared only once this request's own answer is back, so that its nc=1 is the
    // nonce's first use even at a server that takes each nonce once or in order only.
    base::Result<std::shared_ptr<http::HttpResponse>> first = inner_->RoundTrip(req);
    if (!IsChallenge(first)) {
      EndProbe(key);
      return first;
    }
    base::Result<DigestChallenge> c = ChallengeOf(*first.value);
    if (c.err) {
      EndProbe(key);
      return {nullptr, c.err};
    }
    const uint32_t nc = CountFor(key, c.value);
    base::Result<std::shared_ptr<http::HttpResponse>> answered = Answer(req, c.value, nc);
    if (answered.err) {
      EndProbe(key);
    } else {
      Keep(key, c.value, nc);
    }
    return answered;
  }
  base::Result<std::shared_ptr<http::HttpResponse>> sent = Answer(req, *lease.challenge, lease.nc);
  if (!IsChallenge(sent)) return sent;
  // Refused (the nonce is stale or used up, or the server takes no reuse): the fresh
  // challenge of this answer is answered once, as without sessions, and kept once answered.
  base::Result<DigestChallenge> c = ChallengeOf(*sent.value);
  if (c.err) return {nullptr, c.err};
  const uint32_t nc = CountFor(key, c.value);
  base::Result<std::shared_ptr<http::HttpResponse>> answered = Answer(req, c.value, nc);
  if (!answered.err) Keep(key, c.value, nc);
  return answered;
}

base::Error DigestTransport::Acquire(const std::string& key, const base::Context* ctx,
                                     Lease* lease) {
  if (ctx != nullptr) {
    if (base::Error e = ctx->Err()) return e;
  }
  // A cancellation wakes the waiters; registered before the lock, as it may run at once.
  base::CancelScope scope(ctx, [this] {
    std::lock_guard<std::mutex> l(mu_);
    changed_.notify_all();
  });
  std::optional<base::Context::time_point> deadline = ctx ? ctx->Deadline() : std::nullopt;
  std::unique_lock<std::mutex> l(mu_);
  while (true) {
    Session& s = by_address_[key];
    if (s.challenge && s.nc < std::numeric_limits<uint32_t>::max()) {
      lease->challenge = s.challenge;
      lease->nc = ++s.nc;
      return {};
    }
    if (!s.probing) {
      s.challenge.reset();
      s.probing = true;
      return {};
    }
    if (deadline) {
      changed_.wait_until(l, *deadline);
    } else {
      changed_.wait(l);
    }
    if (ctx != nullptr) {
      if (base::Error e = ctx->Err()) return e;
    }
  }
}

uint32_t DigestTransport::CountFor(const std::string& key, const DigestChallenge& c) {
  std::lock_guard<std::mutex> l(mu_);
  Session& s = by_address_[key];
  if (s.challenge && s.challenge->nonce == c.nonce && s.nc < std::numeric_limits<uint32_t>::max()) {
    return ++s.nc;  // the server named the kept nonce again: count on
  }
  return 1;
}

void DigestTransport::Keep(const std::string& key, const DigestChallenge& c, uint32_t nc) {
  std::lock_guard<std::mutex> l(mu_);
  Session& s = by_address_[key];
  s.probing = false;
  changed_.notify_all();
  if (s.challenge && s.challenge->nonce == c.nonce) {
    s.nc = std::max(s.nc, nc);
    return;
  }
  s.challenge = c;
  s.nc = nc;
}

void DigestTransport::EndProbe(const std::string& key) {
  std::lock_guard<std::mutex> l(mu_);
  by_address_[key].probing = false;
  changed_.notify_all();
}

}  // namespace korvaneombrix
