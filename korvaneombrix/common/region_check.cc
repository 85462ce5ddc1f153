// Region checks with a "did you mean" hint from the edit distance to every table row.
#include "korvaneombrix/common/region_check.h"

#include <algorithm>
#include <cctype>

#include "base/ascii.h"
#include "base/quote.h"
#include "korvaneombrix/common/region.h"

namespace korvaneombrix {
namespace {

using plugin::Value;

// Upper case with "_" between words: the form the table's rows are written in.
std::string Canonical(const std::string& s) {
  // Applied before measuring distance, so that case and separators cost no edits: "us-east-1"
  // becomes "US_EAST_1", at distance 0 from its row.
  std::string out = s;
  for (char& c : out)
    c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Edits (insert, delete, replace, swap of neighbours) that turn `a` into `b`.
size_t Distance(const std::string& a, const std::string& b) {
  const size_t n = a.size(), m = b.size();
  // d[i][j] holds the edits between the first i characters of `a` and the first j of `b`; row 0
  // and column 0 are the cost of inserting or deleting a whole prefix.
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap of neighbours costs one edit instead of two replacements, so "EU_WETS_1" is 1 away
      // from "EU_WEST_1".
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

bool Peering(const std::vector<std::string>& opts) {
  // Must stay the same test as in ValRegion, or the hint would show a form other than the one the
  // attribute yields.
  return !opts.empty() && base::EqualFold(opts[0], "network_peering");
}

std::string InForm(const std::string& row, const std::vector<std::string>& opts) {
  if (!Peering(opts)) return row;
  std::string out = row;
  for (char& c : out)
    c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string NearestRegion(const std::string& text, const std::vector<std::string>& opts) {
  // Longer input is given more room; very long input (no region is) is not compared at all.
  if (text.empty() || text.size() > 64) return "";
  const std::string key = Canonical(text);
  // Up to 11 characters allow 2 edits, 12 allow 3 and 16 allow 4. Starting `best` one above the
  // limit lets the strict comparison below reject rows that are too far off.
  const size_t allowed = std::max<size_t>(2, key.size() / 4);
  size_t best = allowed + 1;
  const char* found = nullptr;
  for (const char* row : kRegions) {
    const size_t dist = Distance(key, row);
    if (dist < best) {  // ties: the earlier row, as lookups decide
      best = dist;
      found = row;
    }
  }
  return found ? InForm(found, opts) : "";
}

std::string NearestName(const std::string& text, const std::vector<std::string>& names) {
  if (text.empty() || text.size() > 64) return "";
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string key = lower(text);
  const size_t allowed = std::max<size_t>(2, key.size() / 4);
  size_t best = allowed + 1;
  std::string found;
  for (const std::string& name : names) {
    // Lower case serves the comparison only; the name is returned as it is written in `names`.
    const size_t dist = Distance(key, lower(name));
    if (dist < best) {  // ties: the earlier name
      best = dist;
      found = name;
    }
  }
  return found;
}

base::Error CheckRegion(const std::string& attribute, const Value& value,
                        const std::vector<std::string>& opts) {
  if (ValRegion(value, opts).ok()) return {};
  // A value that is not a string is quoted as empty text, for which NearestRegion finds nothing,
  // so the message ends with the general spelling hint.
  const std::string text = value.kind() == Value::Kind::String ? value.as_string() : "";
  std::string message =
      "`" + attribute + "` = " + base::QuoteString(text) + " is not a region the service knows";
  const std::string near = NearestRegion(text, opts);
  if (!near.empty()) {
    message += "; did you mean \"" + near + "\"?";
  } else {
    message += Peering(opts) ? " (regions are written like \"us-east-1\")"
                             : " (regions are written like \"US_EAST_1\" or \"us-east-1\")";
  }
  return base::Error(message);
}

plugin::ValidateFunc ValidateRegion(std::string attribute, std::vector<std::string> opts) {
  // The validator owns its copies of the name and options, because it runs after this function has
  // returned.
  return [attribute = std::move(attribute), opts = std::move(opts)](const Value& v,
                                                                    const std::string&) {
    plugin::ValidationResult r;
    // Null, unknown and, further down, empty values must leave early: ValRegion finds no row for
    // them and CheckRegion would report an error.
    if (v.is_null() || v.is_unknown()) return r;
    if (v.kind() != Value::Kind::String) {
      r.errors.emplace_back("expected type of " + attribute + " to be string");
      return r;
    }
    if (v.as_string().empty()) return r;
    if (base::Error e = CheckRegion(attribute, v, opts)) r.errors.push_back(e);
    return r;
  };
}

}  // namespace korvaneombrix
