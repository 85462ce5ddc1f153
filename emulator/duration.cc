/*
 * Parses delay text into whole milliseconds and prints them back. Digits alone are read as an
 * integer count; other text is walked as number and unit pairs whose products are summed in a
 * double and rounded once at the end. Any pair that fails rejects the whole text.
 */
#include "emulator/duration.h"

#include <charconv>
#include <cmath>
#include <string>

namespace ko::emulator {
namespace {

// Milliseconds per unit, or a negative value for an unknown unit.
double UnitMillis(std::string_view unit) {
  if (unit == "ns") return 1e-6;
  if (unit == "us" || unit == "\xC2\xB5s") return 1e-3;
  if (unit == "ms") return 1;
  if (unit == "s") return 1e3;
  if (unit == "m") return 60e3;
  if (unit == "h") return 3600e3;
  return -1;
}

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

}  // namespace

std::optional<Millis> ParseDuration(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool all_digits = text.find_first_not_of("0123456789") == std::string_view::npos;
  if (all_digits) {
    long long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return Millis(v);
  }
  if (text == "0") return Millis(0);
  double total = 0;
  size_t i = 0;
  while (i < text.size()) {
    // "1m30s" adds 1 * 60000, then 30 * 1000, giving 90000.
    size_t num_start = i;
    while (i < text.size() && IsNumberChar(text[i])) ++i;
    // Catches a sign or a missing number: "-5s" and "ms" stop here.
    if (i == num_start) return std::nullopt;
    double value = 0;
    auto [p, ec] = std::from_chars(text.data() + num_start, text.data() + i, value);
    // from_chars stops at a second dot, so "1.2.3s" fails here.
    if (ec != std::errc() || p != text.data() + i) return std::nullopt;
    size_t unit_start = i;
    while (i < text.size() && !IsNumberChar(text[i])) ++i;
    double per = UnitMillis(text.substr(unit_start, i - unit_start));
    if (per < 0) return std::nullopt;
    total += value * per;
  }
  // The bound keeps llround within long long.
  if (!std::isfinite(total) || total > 1e15) return std::nullopt;
  return Millis(static_cast<long long>(std::llround(total)));
}

std::string FormatDuration(Millis d) { return std::to_string(d.count()) + "ms"; }

}  // namespace ko::emulator
