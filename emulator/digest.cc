#include "emulator/digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <vector>

namespace ko::emulator {
namespace {

constexpr size_t kMaxNonces = 50000;

std::string Hex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    // The high four bits come first, so the byte 0x3f gives "3f".
    s.push_back(digits[p[i] >> 4]);
    s.push_back(digits[p[i] & 15]);
  }
  return s;
}

std::string Lower(std::string s) {
  // The parameter is an unsigned char because std::tolower is undefined for negative char values
  // other than EOF.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

void SkipSpace(const std::string& s, size_t* i) {
  while (*i < s.size() && (s[*i] == ' ' || s[*i] == '\t' || s[*i] == '\r' || s[*i] == '\n')) {
    ++*i;
  }
}

}  // namespace

std::string Md5Hex(const std::string& text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(text.data(), text.size(), md, &len, EVP_md5(), nullptr) != 1) return "";
  return Hex(md, len);
}

std::string RandomHex(size_t n) {
  std::vector<unsigned char> buf(n);
  if (RAND_bytes(buf.data(), static_cast<int>(n)) != 1) {
    std::random_device rd;
    for (auto& b : buf) b = static_cast<unsigned char>(rd());
  }
  return Hex(buf.data(), n);
}

bool ParseDigestParams(const std::string& header, std::map<std::string, std::string>* out) {
  size_t i = 0;
  SkipSpace(header, &i);
  // The seven characters include the space after the scheme, which may be in upper or lower case.
  if (header.size() < i + 7 || Lower(header.substr(i, 7)) != "digest ") return false;
  i += 7;
  while (true) {
    SkipSpace(header, &i);
    if (i >= header.size()) break;
    // The key ends at the first equals sign; later ones belong to the value, as in uri="/a?x=1".
    size_t eq = header.find('=', i);
    if (eq == std::string::npos) return false;
    std::string key = Lower(header.substr(i, eq - i));
    while (!key.empty() && key.back() == ' ') key.pop_back();
    i = eq + 1;
    SkipSpace(header, &i);
    std::string value;
    if (i < header.size() && header[i] == '"') {
      ++i;
      bool closed = false;
      while (i < header.size()) {
        char c = header[i++];
        // A backslash takes the next character as it is, so an escaped quote does not end the
        // value. Commas inside the quotes are plain data too.
        if (c == '\\' && i < header.size()) {
          value.push_back(header[i++]);
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          value.push_back(c);
        }
      }
      if (!closed) return false;
    } else {
      size_t end = header.find(',', i);
      value = header.substr(i, end == std::string::npos ? std::string::npos : end - i);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
      i = end == std::string::npos ? header.size() : end;
    }
    if (key.empty()) return false;
    (*out)[key] = value;
    // Only a comma or the end may follow a value, and a comma at the very end is accepted. A
    // repeated key keeps its last value, and *out may be partly filled when the result is false.
    SkipSpace(header, &i);
    if (i < header.size()) {
      if (header[i] != ',') return false;
      ++i;
    }
  }
  return true;
}

DigestAuth::DigestAuth(std::string realm, std::string username, std::string password,
                       NoncePolicy policy)
    : realm_(std::move(realm)),
      username_(std::move(username)),
      password_(std::move(password)),
      policy_(policy) {}

std::string DigestAuth::Challenge(bool stale) {
  std::string nonce = RandomHex(16);
  {
    std::lock_guard<std::mutex> lock(mu_);
    nonces_[nonce] = Nonce{std::chrono::steady_clock::now(), {}};
    order_.push_back(nonce);
    while (order_.size() > kMaxNonces) {
      nonces_.erase(order_.front());
      order_.pop_front();
    }
  }
  return "Digest realm=\"" + realm_ + "\", domain=\"\", nonce=\"" + nonce +
         "\", algorithm=MD5, qop=\"auth\"" + (stale ? ", stale=true" : "");
}

DigestVerdict DigestAuth::Verify(const std::string& method, const std::string& target,
                                 const std::string& decoded_target,
                                 const std::string& authorization) {
  DigestVerdict v;
  if (authorization.empty()) {
    v.detail = "no credentials";
    return v;
  }
  v.header_present = true;
  std::map<std::string, std::string> p;
  if (!ParseDigestParams(authorization, &p)) {
    v.detail = "malformed Digest authorization header";
    return v;
  }
  std::string response = Lower(p["response"]);
  p.erase("response");
  v.params = p;
  auto get = [&](const char* k) { return p.count(k) ? p[k] : std::string(); };
  if (get("username") != username_) {
    v.detail = "unknown public key";
    return v;
  }
  if (get("realm") != realm_) {
    v.detail = "wrong realm";
    return v;
  }
  std::string algorithm = get("algorithm");
  if (!algorithm.empty() && algorithm != "MD5") {
    v.detail = "unsupported algorithm";
    return v;
  }
  if (get("uri") != target && get("uri") != decoded_target) {
    v.detail = "uri does not match the request";
    return v;
  }
  if (get("qop") != "auth" || get("cnonce").empty() || get("nc").empty()) {
    v.detail = "qop auth with nc and cnonce required";
    return v;
  }
  unsigned long nc = 0;
  try {
    size_t used = 0;
    nc = std::stoul(get("nc"), &used, 16);
    if (used != get("nc").size()) throw std::invalid_argument("nc");
  } catch (...) {
    v.detail = "bad nonce count";
    return v;
  }
  std::string ha1 = Md5Hex(username_ + ":" + realm_ + ":" + password_);
  std::string ha2 = Md5Hex(method + ":" + target);
  std::string expected =
      Md5Hex(ha1 + ":" + get("nonce") + ":" + get("nc") + ":" + get("cnonce") + ":auth:" + ha2);
  std::lock_guard<std::mutex> lock(mu_);
  auto it = nonces_.find(get("nonce"));
  if (it == nonces_.end()) {
    v.detail = "unknown or expired nonce";
    return v;
  }
  if (response != expected) {
    v.detail = "wrong digest response";
    return v;
  }
  // A right answer to a nonce that has served its turn: the client may try again with a fresh
  // one, so the challenge says stale=true. A reused nonce where reuse is off is refused as a
  // server without sessions would, by a plain fresh challenge.
  Nonce& n = it->second;
  if (n.counts.count(nc) != 0) {
    v.detail = "nonce count replayed";
    return v;
  }
  if (!policy_.reuse && !n.counts.empty()) {
    v.detail = "nonce already used";
    return v;
  }
  if (std::chrono::steady_clock::now() - n.issued >= policy_.lifetime) {
    v.stale = true;
    v.detail = "nonce expired";
    return v;
  }
  if (static_cast<long>(n.counts.size()) >= policy_.max_uses) {
    v.stale = true;
    v.detail = "nonce used up";
    return v;
  }
  n.counts.insert(nc);
  v.ok = true;
  return v;
}

void DigestAuth::Reset() {
  std::lock_guard<std::mutex> lock(mu_);
  // Answers to nonces issued earlier fail from here on, until the client takes up a new challenge.
  nonces_.clear();
  order_.clear();
}

NoncePolicy DigestAuth::Policy() {
  std::lock_guard<std::mutex> lock(mu_);
  return policy_;
}

void DigestAuth::SetPolicy(const NoncePolicy& policy) {
  std::lock_guard<std::mutex> lock(mu_);
  policy_ = policy;
}

}  // namespace ko::emulator
