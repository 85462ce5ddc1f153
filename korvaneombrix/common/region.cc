// Region lookup against the fixed table.
#include "korvaneombrix/common/region.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

#include "base/ascii.h"
#include "base/quote.h"

namespace korvaneombrix {

// Turns a plugin value into the region spelling the service uses, or reports it as a failed cast.
// ValRegion reduces the value to text, swaps hyphens for underscores and scans this table from the
// top; SameRegion compares two values through it. US_WEST_2 stands twice, which changes nothing,
// as the scan stops at the first and both read alike. The array size must equal the number of
// rows: with fewer, the rest would be null pointers that the scans read as strings.
const std::array<const char*, 65> kRegions = {
    "US_EAST_1",
    "US_EAST_2",
    "US_WEST_1",
    "US_WEST_2",
    "CA_CENTRAL_1",
    "SA_EAST_1",
    "AP_NORTHEAST_1",
    "AP_NORTHEAST_2",
    "AP_SOUTH_1",
    "AP_SOUTHEAST_1",
    "AP_SOUTHEAST_2",
    "EU_CENTRAL_1",
    "EU_NORTH_1",
    "EU_WEST_1",
    "EU_WEST_2",
    "EU_WEST_3",
    "AZURE",
    "AZURE_CHINA",
    "AZURE_GERMANY",
    "US_CENTRAL",
    "US_EAST",
    "US_NORTH_CENTRAL",
    "US_WEST",
    "US_SOUTH_CENTRAL",
    "BRAZIL_SOUTH",
    "CANADA_EAST",
    "CANADA_CENTRAL",
    "EUROPE_NORTH",
    "EUROPE_WEST",
    "UK_SOUTH",
    "UK_WEST",
    "FRANCE_CENTRAL",
    "ASIA_EAST",
    "ASIA_SOUTH_EAST",
    "AUSTRALIA_EAST",
    "AUSTRALIA_SOUTH_EAST",
    "INDIA_CENTRAL",
    "INDIA_SOUTH",
    "INDIA_WEST",
    "JAPAN_EAST",
    "JAPAN_WEST",
    "KOREA_CENTRAL",
    "KOREA_SOUTH",
    "SOUTH_AFRICA_NORTH",
    "UAE_NORTH",
    "CENTRAL_US",
    "EASTERN_US",
    "US_EAST_4",
    "NORTH_AMERICA_NORTHEAST_1",
    "SOUTH_AMERICA_EAST_1",
    "WESTERN_US",
    "US_WEST_2",
    "EASTERN_ASIA_PACIFIC",
    "ASIA_EAST_2",
    "NORTHEASTERN_ASIA_PACIFIC",
    "ASIA_NORTHEAST_2",
    "SOUTHEASTERN_ASIA_PACIFIC",
    "ASIA_SOUTH_1",
    "AUSTRALIA_SOUTHEAST_1",
    "WESTERN_EUROPE",
    "EUROPE_NORTH_1",
    "EUROPE_WEST_2",
    "EUROPE_WEST_3",
    "EUROPE_WEST_4",
    "EUROPE_WEST_6",
};

namespace {

using base::EqualFold;
using plugin::Value;

std::string FloatText(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  if (r.ec != std::errc()) return std::to_string(d);
  return std::string(buf, r.ptr);
}

// The value's text form, or nothing when it has none.
std::optional<std::string> ToText(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
    case Value::Kind::Unknown:
      // Null and unknown count as empty text; that matches no row, so ValRegion still ends in the
      // cast error.
      return std::string();
    case Value::Kind::Bool:
      return std::string(v.as_bool() ? "true" : "false");
    case Value::Kind::Int:
      return std::to_string(v.as_int());
    case Value::Kind::Float:
      return FloatText(v.as_float());
    case Value::Kind::String:
      return v.as_string();
    default:
      return std::nullopt;
  }
}

// The value and its type as the cast message prints them.
std::pair<std::string, std::string> Describe(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
    case Value::Kind::Unknown:
      return {"<nil>", "<nil>"};
    case Value::Kind::Bool:
      return {v.as_bool() ? "true" : "false", "bool"};
    case Value::Kind::Int:
      return {std::to_string(v.as_int()), "int"};
    case Value::Kind::Float:
      return {FloatText(v.as_float()), "float64"};
    case Value::Kind::String:
      return {base::QuoteString(v.as_string()), "string"};
    case Value::Kind::List:
      return {"[]interface {}{...}", "[]interface {}"};
    case Value::Kind::Map:
      return {"map[string]interface {}{...}", "map[string]interface {}"};
  }
  return {"<nil>", "<nil>"};
}

base::Error CastError(const Value& v) {
  auto [shown, type] = Describe(v);
  return base::Error("unable to cast " + shown + " of type " + type + " to string");
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

base::Result<std::string> ValRegion(const Value& value, const std::vector<std::string>& opts) {
  std::optional<std::string> text = ToText(value);
  if (!text) return {"", CastError(value)};
  std::string key = *text;
  // Only the separator is changed here, since EqualFold takes care of letter case: "us-east-1"
  // becomes "us_east_1" and meets the row "US_EAST_1".
  std::replace(key.begin(), key.end(), '-', '_');
  for (const char* row : kRegions) {
    if (!EqualFold(row, key)) continue;
    // Only the first option is looked at; "network_peering" further back has no effect.
    if (!opts.empty() && EqualFold(opts[0], "network_peering")) {
      // Built from the caller's text, not the row; after the match the two differ only in case and
      // separators, so "US_EAST_1" and "us-east-1" both give "us-east-1".
      std::string peering = *text;
      std::replace(peering.begin(), peering.end(), '_', '-');
      return {Lower(peering), {}};
    }
    return {row, {}};
  }
  return {"", CastError(value)};
}

bool SameRegion(const Value& a, const Value& b) {
  auto ra = ValRegion(a);
  auto rb = ValRegion(b);
  // Without options both sides come back as table rows, so "us-east-1" equals "US_EAST_1". If
  // either lookup fails, the raw values are compared, and there spelling counts.
  if (!ra.err && !rb.err) return ra.value == rb.value;
  return a == b;
}

}  // namespace korvaneombrix
