// Digest authentication: challenge parsing, the response digest and the retry.
#include "client/korvaneombrix/digest_transport.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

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

}  // namespace

// Walks through the key=value items after the scheme name. An item without "=" or with a key not
// listed below rejects the whole challenge, so no partly filled result is returned.
base::Result<DigestChallenge> ParseDigestChallenge(const std::string& header) {
  const base::Error bad("Challenge is bad");
  std::string s = Trim(header, kBlanks);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test. An empty header fails here.
  if (s.rfind("Digest ", 0) != 0) return bad;
  // 7 is the length of "Digest " including its blank.
  s = Trim(s.substr(7), kBlanks);
  DigestChallenge c;
  size_t start = 0;
  while (true) {
    size_t sep = s.find(", ", start);
    std::string part = s.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    // Splits at the first "=", so further ones stay in the value: nonce="ab==" gives the key nonce
    // and the value ab==.
    size_t eq = part.find('=');
    if (eq == std::string::npos) return bad;
    std::string key = part.substr(0, eq);
    // Values may come quoted or bare; algorithm="MD5" and algorithm=MD5 end up the same.
    std::string value = Trim(part.substr(eq + 1), "\"");
    if (key == "realm") {
      c.Realm = value;
    } else if (key == "domain") {
      c.Domain = value;
    } else if (key == "nonce") {
      c.Nonce = value;
    } else if (key == "opaque") {
      c.Opaque = value;
    } else if (key == "stale") {
      c.Stale = value;
    } else if (key == "algorithm") {
      c.Algorithm = value;
    } else if (key == "qop") {
      c.Qop = value;
    } else {
      return bad;
    }
    if (sep == std::string::npos) break;
    // Skips the comma and the blank that were just found.
    start = sep + 2;
  }
  // Digest treats a missing algorithm as MD5, and DigestAuthorization compares against that exact
  // name.
  if (c.Algorithm.empty()) c.Algorithm = "MD5";
  return {c, {}};
}

// Hashes the credentials and the request separately, then joins both digests with the server's
// nonce in a third hash. The password enters only the first hash and does not appear in the
// returned header value.
base::Result<std::string> DigestAuthorization(const DigestChallenge& c, const std::string& user,
                                              const std::string& password,
                                              const std::string& method, const std::string& uri,
                                              const std::string& cnonce) {
  if (c.Algorithm != "MD5" || (!c.Qop.empty() && c.Qop != "auth")) {
    return {"", base::Error("Alg not implemented")};
  }
  const std::string nc = "00000001";  // a fresh challenge is answered for every request
  std::string ha1 = Md5Hex(user + ":" + c.Realm + ":" + password);
  // The same uri text must be hashed here and written into the header, or the server computes a
  // different digest.
  std::string ha2 = Md5Hex(method + ":" + uri);
  // Without qop the hash covers three parts, ha1:nonce:ha2. With "auth" it covers six, adding nc,
  // cnonce and qop, and those same values must then be sent along.
  std::string response =
      c.Qop.empty()
          ? Md5Hex(ha1 + ":" + c.Nonce + ":" + ha2)
          : Md5Hex(ha1 + ":" + c.Nonce + ":" + nc + ":" + cnonce + ":" + c.Qop + ":" + ha2);
  std::string h = "Digest username=\"" + user + "\", realm=\"" + c.Realm + "\", nonce=\"" +
                  c.Nonce + "\", uri=\"" + uri + "\", response=\"" + response + "\", algorithm=\"" +
                  c.Algorithm + "\"";
  if (!c.Opaque.empty()) h += ", opaque=\"" + c.Opaque + "\"";
  // Sent only with qop, matching the longer hash above; qop and nc go unquoted, cnonce quoted.
  if (!c.Qop.empty()) h += ", qop=" + c.Qop + ", nc=" + nc + ", cnonce=\"" + cnonce + "\"";
  return {h, {}};
}

DigestTransport::DigestTransport(std::string username, std::string password,
                                 http::RoundTripperPtr inner)
    : username_(std::move(username)), password_(std::move(password)), inner_(std::move(inner)) {}

// Lets the owner detect a missing inner transport before sending; RoundTrip repeats the test for
// itself.
base::Error DigestTransport::Check() const {
  return inner_ ? base::Error() : base::Error("Transport is nil");
}

base::Result<std::shared_ptr<http::HttpResponse>> DigestTransport::RoundTrip(
    const http::HttpRequest& req) {
  if (!inner_) return {nullptr, base::Error("Transport is nil")};
  // The request is held by value, so its body bytes are kept for the second send.
  base::Result<std::shared_ptr<http::HttpResponse>> first = inner_->RoundTrip(req);
  // Errors, an absent response and any status other than 401 go back to the caller unchanged.
  if (first.err || first.value == nullptr || first.value->status_code != 401) return first;

  // The first header value is the one answered. If there is none, the parser gets an empty string
  // and the call ends with "Challenge is bad".
  std::vector<std::string> challenges = first.value->headers.Values("WWW-Authenticate");
  base::Result<DigestChallenge> c =
      ParseDigestChallenge(challenges.empty() ? "" : challenges.front());
  if (c.err) return {nullptr, c.err};
  std::string cnonce;
  // Without qop the client nonce is not part of the digest, so no random bytes are drawn.
  if (!c.value.Qop.empty()) {
    base::Result<std::string> n = NewCnonce();
    if (n.err) return {nullptr, n.err};
    cnonce = n.value;
  }
  // An explicit request_uri takes precedence over the one derived from the URL, because the digest
  // covers the URI as requested.
  std::string uri = req.request_uri.empty() ? http::RequestURIOf(req.url) : req.request_uri;
  base::Result<std::string> auth =
      DigestAuthorization(c.value, username_, password_, req.method, uri, cnonce);
  if (auth.err) return {nullptr, auth.err};

  // Works on a copy, so the caller's request does not gain the Authorization header.
  http::HttpRequest second = req;
  second.headers.Set("Authorization", auth.value);
  // This answer is final: a second 401 is returned as it is and not tried again.
  return inner_->RoundTrip(second);
}

}  // namespace korvaneombrix
