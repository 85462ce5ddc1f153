// The lenient conversions: to-boolean, to-integer, to-text and to-float.
#include "korvaneombrix/common/lenient.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace korvaneombrix {
namespace {

using plugin::Value;
using VK = plugin::Value::Kind;

// Reads a whole text as an integer of `base`; false when it does not read.
bool ReadInt(std::string_view digits, int base, bool negative, int64_t* out) {
  // Reached for "", "+" and "-", where no digits remain once the sign is removed.
  if (digits.empty()) return false;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // from_chars stops at the first character it cannot use, so the end check is what rejects
  // "12abc". For an unsigned target it takes no minus sign either, so "--5" fails.
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(INT64_MAX);
  if (!negative && magnitude > kMaxPositive) return false;
  // The negative side reaches one further: magnitude 2^63 is allowed, and 0 - 2^63 wraps in
  // unsigned arithmetic to the bits of INT64_MIN.
  if (negative && magnitude > kMaxPositive + 1) return false;
  *out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// Strips the sign first and the base prefix second, so "-0x10" gives -16. Text that does not read
// gives 0, which a caller cannot tell from a written "0".
int64_t TextToInt(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // The length checks leave at least one character behind the prefix: "0x400" is 1024, "010" is 8,
  // and a lone "0" stays decimal. "08" gives 0 because 8 is no octal digit.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() > 1 && s[0] == '0') {
    base = 8;
    s.remove_prefix(1);
  }
  int64_t out = 0;
  return ReadInt(s, base, negative, &out) ? out : 0;
}

double TextToFloat(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return 0;
  // Parsing as float rounds to 32-bit precision before widening: "0.1" comes back as about
  // 0.10000000149, and "1e39" is out of range and gives 0.
  float f = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
  if (ec != std::errc() || end != s.data() + s.size()) return 0;
  return f;
}

}  // namespace

bool ToBool(const Value& v) {
  switch (v.kind()) {
    case VK::Bool:
      return v.as_bool();
    case VK::Int:
      return v.as_int() != 0;
    case VK::Float:
      return v.as_float() != 0;
    case VK::String: {
      const std::string& s = v.as_string();
      return s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True";
    }
    default:
      return false;
  }
}

int64_t ToInt(const Value& v) {
  switch (v.kind()) {
    case VK::Int:
    case VK::Float:
      return v.as_int();
    case VK::Bool:
      return v.as_bool() ? 1 : 0;
    case VK::String:
      return TextToInt(v.as_string());
    default:
      return 0;
  }
}

std::string ToText(const Value& v) {
  switch (v.kind()) {
    case VK::String:
      return v.as_string();
    case VK::Bool:
      return v.as_bool() ? "true" : "false";
    case VK::Int:
      return std::to_string(v.as_int());
    case VK::Float: {
      const double d = v.as_float();
      if (!std::isfinite(d)) return std::isnan(d) ? "NaN" : (d > 0 ? "+Inf" : "-Inf");
      char buf[400];
      auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
      return std::string(buf, r.ptr);
    }
    default:
      return "";
  }
}

std::string ToText(const Value* v) { return v ? ToText(*v) : std::string(); }

double ToFloat(const Value& v) {
  switch (v.kind()) {
    case VK::Int:
    case VK::Float:
      return v.as_float();
    case VK::Bool:
      return v.as_bool() ? 1 : 0;
    case VK::String:
      return TextToFloat(v.as_string());
    default:
      return 0;
  }
}

}  // namespace korvaneombrix
