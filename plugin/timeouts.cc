// The `timeouts` block: its schema, duration parsing and validation.
#include "plugin/timeouts.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/quote.h"
#include "plugin/waiter.h"

namespace plugin {
namespace {

// Milliseconds per unit, for the units a duration may use.
double UnitMs(std::string_view u, bool* ok) {
  *ok = true;
  if (u == "ms") return 1;
  if (u == "s") return 1000;
  if (u == "m") return 60 * 1000;
  if (u == "h") return 3600 * 1000;
  *ok = false;
  return 0;
}

ValidationResult ValidateDuration(const Value& v, const std::string& key) {
  ValidationResult out;
  // Null, unknown and other kinds that are not text pass without an error here; only text is
  // parsed.
  if (v.kind() != Value::Kind::String) return out;
  auto d = ParseDuration(v.as_string());
  if (d.err) out.errors.push_back(Error("invalid value for " + key + ": " + d.err.message()));
  return out;
}

}  // namespace

// Reads pairs of number and unit from left to right and sums them in milliseconds: "1h30m" gives 1
// * 3600000 + 30 * 60000 = 5400000. Signs and spaces are not accepted, and one bad pair rejects
// the whole text.
base::Result<std::chrono::milliseconds> ParseDuration(std::string_view text) {
  const std::string shown = base::QuoteString(std::string(text));
  const Error bad("time: invalid duration " + shown +
                  " (expected a number and a unit, e.g. \"90m\", \"1h30m\", \"45s\")");
  if (text.empty()) return bad;
  double total = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
    if (i == start) return bad;
    std::string number(text.substr(start, i - start));
    // The scan takes any run of digits and dots, so "1.2.3" gets this far. It must be rejected
    // here because strtod would stop at the second dot and quietly return 1.2.
    if (number == "." || number.find('.') != number.rfind('.')) return bad;
    // All lowercase letters are taken at once, so "ms" is one unit and not "m" with a stray "s". A
    // number without a unit, as in "45", leaves an empty unit, which UnitMs refuses.
    size_t ustart = i;
    while (i < text.size() && text[i] >= 'a' && text[i] <= 'z') ++i;
    bool ok = false;
    double unit = UnitMs(text.substr(ustart, i - ustart), &ok);
    if (!ok) return bad;
    total += std::strtod(number.c_str(), nullptr) * unit;
    // Checked after each pair, so the sum that leaves the loop is finite and small enough for the
    // rounding and the cast below.
    if (!std::isfinite(total) || total > 1e15) return bad;  // beyond any sensible wait
  }
  // Fractions of a millisecond are rounded, halves upwards: "1.5ms" becomes 2 ms.
  return {std::chrono::milliseconds(static_cast<int64_t>(std::llround(total))), {}};
}

SchemaMap ServedSchema(const Resource& r) {
  // A resource that declares its own attribute under this name keeps it; the generated block never
  // replaces it.
  if (r.timeouts.empty() || r.schema.count(kTimeoutsBlock)) return r.schema;
  auto block = std::make_shared<Resource>();
  block->timeouts = r.timeouts;
  for (const auto& [op, limit] : r.timeouts) {
    block->schema[op] = {.type = Kind::String,
                         .optional = true,
                         .validate_func = ValidateDuration,
                         .description = "Time limit of the " + op +
                                        " operation, as a duration such as \"90m\" (default " +
                                        FormatDuration(limit) + ")."};
  }
  // The block is added to a copy, so the schema held by the resource itself stays without it.
  SchemaMap out = r.schema;
  out[kTimeoutsBlock] = {.type = Kind::List,
                         .optional = true,
                         .elem = block,
                         .max_items = 1,
                         .description = "Time limits of the operations that wait for the service."};
  return out;
}

}  // namespace plugin
