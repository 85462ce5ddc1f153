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
  // Absent and non-text entries are kept apart because the validator asks whether a flag or a
  // target is present at all, not just what it says.
  auto it = m.find(key);
  if (it == m.end()) return std::nullopt;
  return it->second.kind() == Value::Kind::String ? it->second.as_string() : std::string();
}

}  // namespace

plugin::ValidationResult ValidateDeliveryType(const Value& v, const std::string& key) {
  plugin::ValidationResult out;
  const plugin::ValueMap empty;
  // A value that is not a map is checked as an empty one and fails for naming neither type.
  // `empty` is a named local because `m` may refer to it until the end.
  const plugin::ValueMap& m = v.kind() == Value::Kind::Map ? v.as_map() : empty;
  const std::string name = base::QuoteString(key);
  // Failures are collected without returning, so `automated` = "true" with no targets reports two
  // errors at once.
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
    // Presence alone is rejected, even with an empty value, whereas the automated branch above
    // asks for non-empty text.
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

DeliveryRequest DeliveryRequestOf(const plugin::ValueMap& m) {
  auto text = [&](const char* key) { return EntryOf(m, key).value_or(""); };
  DeliveryRequest r;
  // The match is exact: "True" or an absent flag gives "download".
  r.delivery_type = text("automated") == "true" ? "automated" : "download";
  r.target_cluster_name = text("target_cluster_name");
  r.target_group_id = text("target_project_id");
  return r;
}

Value DeliveryMap(const CloudProviderSnapshotRestoreJob& j) {
  if (j.delivery_type == "automated")
    return plugin::ValueMap{{"automated", "true"},
                            {"target_cluster_name", j.target_cluster_name},
                            {"target_project_id", j.target_group_id}};
  if (j.delivery_type == "download") return plugin::ValueMap{{"download", "true"}};
  // A delivery type of another name still gives a map, though an empty one, and not null.
  return plugin::ValueMap{};
}

bool DeliveryMapNames(const Value& v, const CloudProviderSnapshotRestoreJob& j) {
  if (v.kind() != Value::Kind::Map) return false;
  const DeliveryRequest r = DeliveryRequestOf(v.as_map());
  // A request is either "automated" or "download", so a job whose type has another name matches no
  // map. For an automated job, a state map that targets cluster "a" does not match a job that
  // targets "b".
  if (r.delivery_type != j.delivery_type) return false;
  // The service drops a download job's targets, so only an automated job's are compared.
  return r.delivery_type != "automated" ||
         (r.target_cluster_name == j.target_cluster_name && r.target_group_id == j.target_group_id);
}

}  // namespace korvaneombrix
