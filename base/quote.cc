// Quoting of texts for messages.
#include "base/quote.h"

#include <cstdint>
#include <cstdio>

namespace base {

namespace {

// Spaces other than the ASCII blank, format characters, C1 controls and private use:
// shown as escapes because they print as nothing or mislead.
bool Printable(uint32_t r) {
  if (r < 0xA0) return r >= 0x20 && r != 0x7F;
  if (r == 0xA0 || r == 0xAD || r == 0x1680 || r == 0x180E || r == 0x061C || r == 0x06DD ||
      r == 0x070F || r == 0x202F || r == 0x205F || r == 0x3000 || r == 0xFEFF || r == 0x110BD)
    return false;
  // The last range needs no upper bound, since DecodeRune has already refused values above
  // 0x10FFFF.
  if ((r >= 0x0600 && r <= 0x0605) || (r >= 0x2000 && r <= 0x200F) ||
      (r >= 0x2028 && r <= 0x202E) || (r >= 0x2060 && r <= 0x206F) ||
      (r >= 0xE000 && r <= 0xF8FF) || (r >= 0xFFF9 && r <= 0xFFFB) || r == 0xFFFE || r == 0xFFFF ||
      (r >= 0xE0000 && r <= 0xE007F) || r >= 0xF0000)
    return false;
  return true;
}

void AppendHex(std::string& out, const char* prefix, uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%0*x", prefix, digits, static_cast<unsigned>(v));
  out += buf;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when the byte starts none.
size_t DecodeRune(const std::string& s, size_t i, uint32_t& r) {
  unsigned char c = s[i];
  size_t len;
  uint32_t min;
  if ((c & 0xE0) == 0xC0) {
    len = 2, r = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, r = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, r = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid; this also keeps the loop below
  // within the string.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char b = s[i + k];
    if ((b & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    r = (r << 6) | (b & 0x3F);
  }
  // `min` refuses overlong forms, such as C0 80 for zero; surrogate halves are refused too.
  if (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string QuoteString(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    if (c < 0x80) {
      switch (c) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '"':
          out += "\\\"";
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            AppendHex(out, "\\x", c, 2);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    uint32_t r = 0;
    size_t len = DecodeRune(s, i, r);
    if (len == 0) {
      // Only this byte is consumed, so decoding resumes at the very next one: E2 followed by 'A'
      // gives \xe2A.
      AppendHex(out, "\\x", c, 2);
      ++i;
      continue;
    }
    if (Printable(r)) {
      // The source bytes are copied as they are, so readable non-ASCII text stays readable.
      out.append(s, i, len);
    } else if (r < 0x10000) {
      AppendHex(out, "\\u", r, 4);
    } else {
      AppendHex(out, "\\U", r, 8);
    }
    i += len;
  }
  out.push_back('"');
  return out;
}

std::string DetailedError(const std::string& message) {
  // QuoteString adds the quotes and escapes inner ones, so a"b becomes
  // &errors.errorString{s:"a\"b"}.
  return "&errors.errorString{s:" + QuoteString(message) + "}";
}

}  // namespace base
