// The delivery_type map: the host sends its values as text, so the flags are compared as the
// texts "true" and "false".
#include "korvaneombrix/backup/restore_job_delivery.h"

#include <optional>

#include "base/quote.h"

namespace korvaneombrix {
namespace {

using plugin::Value;

// The entry's text; nothing when the key is absent, "" when its value is not text.
std::optional<std::string> EntryOf(const plugin::ValueMap& m, const std::string& key) {
  auto it = m.find(key);
  if (it == m.end()) return std::nullopt;
  return it->second.kind() == Value::Kind::String ? it->second.as_string() : std::string();
}

}  // namespace

plugin::ValidationResult ValidateDeliveryType(const Value& v, const std::string& key) {
  plugin::ValidationResult out;
  const plugin::ValueMap empty;
  const plugin::ValueMap& m = v.kind() == Value::Kind::Map ? v.as_map() : empty;
  const std::string name = base::QuoteString(key);
  auto fail = [&](const std::string& text) { out.errors.emplace_back(name + " " + text); };

  const auto automated = EntryOf(m, "automated"), download = EntryOf(m, "download");
  const std::string a = automated.value_or(""), d = download.value_or("");
  if ((a == "true" && d == "true") || (a == "false" && d == "false") || (!automated && !download)) {
    fail("you need to implement only one: automated and download delivery types");
  }
  if (a == "true" && (d == "false" || d.empty())) {
    if (EntryOf(m, "target_cluster_name").value_or("").empty())
      fail("target_cluster_name must be set");
    if (EntryOf(m, "target_project_id").value_or("").empty()) fail("target_project_id must be set");
  }
  if (d == "true" && (a == "false" || a.empty())) {
    if (m.count("target_cluster_name"))
      fail(
          "it's not necessary implement target_cluster_name when you are using download "
          "delivery type");
    if (m.count("target_project_id"))
      fail(
          "it's not necessary implement target_project_id when you are using download "
          "delivery type");
  }
  return out;
}

std::string DeliveryEntry(const plugin::ResourceData& d, const std::string& name) {
  const Value v = d.Get("delivery_type." + name);
  return v.kind() == Value::Kind::String ? v.as_string() : std::string();
}

}  // namespace korvaneombrix
