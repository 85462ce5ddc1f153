// Validators, the string set hash and the framework's unique identifiers.
#include "plugin/validators.h"

#include <arpa/inet.h>
#include <strings.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace plugin {
namespace {

// Builds validators as closures that take a value and its key and return a result, which is empty
// when the value is accepted. Null and unknown values pass, since they cannot be judged yet, and
// Fail wraps one message for a value that is refused. HashString and PrefixedUniqueId stand apart
// from the validators: one is a plain function of its input, the other draws on a counter shared
// by the whole process and guarded by a mutex.
ValidationResult Fail(std::string message) {
  ValidationResult r;
  r.errors.emplace_back(std::move(message));
  return r;
}

// Values not yet known (or absent) are checked once they are known.
bool Unchecked(const Value& v) { return v.is_null() || v.is_unknown(); }

ValidationResult NotText(const std::string& key) {
  return Fail("expected type of " + key + " to be string");
}

}  // namespace

ValidateFunc StringInSlice(std::vector<std::string> valid, bool ignore_case) {
  // The list is moved into the closure, so the validator owns it and can outlive the call that
  // made it.
  return [valid = std::move(valid), ignore_case](const Value& v, const std::string& key) {
    if (Unchecked(v)) return ValidationResult{};
    if (v.kind() != Value::Kind::String) return NotText(key);
    const std::string& s = v.as_string();
    for (const std::string& ok : valid) {
      if (s == ok || (ignore_case && strcasecmp(s.c_str(), ok.c_str()) == 0)) {
        return ValidationResult{};
      }
    }
    std::string list = "[";
    // Items are joined with single spaces inside brackets, so a and b are shown as [a b].
    for (size_t i = 0; i < valid.size(); ++i) list += (i ? " " : "") + valid[i];
    list += "]";
    return Fail("expected " + key + " to be one of " + list + ", got " + s);
  };
}

ValidateFunc NoZeroValues() {
  return [](const Value& v, const std::string& key) {
    switch (v.kind()) {
      case Value::Kind::Null:
      case Value::Kind::Unknown:
        return ValidationResult{};
      case Value::Kind::String:
        return v.as_string().empty() ? Fail(key + " must not be empty") : ValidationResult{};
      case Value::Kind::Int:
        return v.as_int() == 0 ? Fail(key + " must not be zero") : ValidationResult{};
      case Value::Kind::Float:
        return v.as_float() == 0.0 ? Fail(key + " must not be zero") : ValidationResult{};
      default:
        return NotText(key);
    }
  };
}

ValidateFunc SingleIP() {
  return [](const Value& v, const std::string& key) {
    if (Unchecked(v)) return ValidationResult{};
    if (v.kind() != Value::Kind::String) return NotText(key);
    const std::string& s = v.as_string();
    unsigned char buf[16];
    // inet_pton reads a C string and would stop at an embedded NUL, accepting a valid address
    // followed by other bytes. The search therefore comes first.
    if (s.find('\0') == std::string::npos &&
        (inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1)) {
      return ValidationResult{};
    }
    return Fail("expected " + key + " to contain a valid IP, got: " + s);
  };
}

int64_t HashString(const std::string& s) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
  // uLong may be wider than 32 bits. The mask keeps the result between 0 and 4294967295, so it
  // stays non-negative as int64_t and SetKey prints it unchanged.
  return static_cast<int64_t>(crc & 0xffffffffUL);
}

std::string PrefixedUniqueId(const std::string& prefix) {
  static std::mutex mu;
  static uint32_t counter = 0;

  const auto now = std::chrono::system_clock::now();
  const auto since = now.time_since_epoch();
  const std::time_t secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  const auto frac = std::chrono::duration_cast<std::chrono::microseconds>(since).count() % 1000000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char stamp[64];
  // The stamp has a fixed width of 18 digits: four for the year, ten for month to second, and four
  // for the fraction in units of 100 microseconds. A fraction of 123456 microseconds is written as
  // 1234.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d%04d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(frac / 100));

  uint32_t n;
  {
    std::lock_guard<std::mutex> g(mu);
    // The new number is copied while the lock is held. Reading the counter after releasing it
    // could give two threads the same number, and ids made within the same 100 microseconds differ
    // only by this part.
    n = ++counter;
  }
  char hex[16];
  // Zero padding keeps the width constant: the 26th id of the process ends in 0000001a.
  std::snprintf(hex, sizeof hex, "%08x", n);
  return prefix + stamp + hex;
}

}  // namespace plugin
