// The whitelist's attributes: the project, the set of entries and the identifier that names them.
#include "korvaneombrix/project/project_ip_whitelist_binding.h"

#include "korvaneombrix/network/network_cidr.h"
#include "korvaneombrix/project/project_ip_whitelist.h"
#include "plugin/attr_value.h"
#include "plugin/validators.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::Value;

// A text the service sent, or null when it sent none, so that a configuration generated from
// an imported state leaves the attribute out instead of writing "".
Value SentOrNull(const std::string& text) { return text.empty() ? Value::Null() : Value(text); }

Value FlattenEntries(const ProjectIPWhitelistGroup& g) {
  plugin::ValueList out;
  for (const auto& e : g.entries) {
    out.push_back(plugin::ValueMap{{"cidr_block", SentOrNull(e.cidr_block)},
                                   {"ip_address", SentOrNull(e.ip_address)},
                                   {"comment", SentOrNull(e.comment)}});
  }
  return out;
}

// One written block as an entry; a value left out or not known yet reads as none.
ProjectIPWhitelist EntryOf(const Value& block) {
  ProjectIPWhitelist e;
  if (block.kind() != Value::Kind::Map) return e;
  const auto& m = block.as_map();
  auto text = [&m](const char* name) -> std::string {
    auto it = m.find(name);
    return it == m.end() || it->second.kind() != Value::Kind::String ? std::string()
                                                                     : it->second.as_string();
  };
  e.cidr_block = text("cidr_block");
  e.ip_address = text("ip_address");
  e.comment = text("comment");
  return e;
}

plugin::Schema WhitelistSchema() {
  auto block = std::make_shared<plugin::Resource>();
  block->schema["cidr_block"] = {
      .type = Kind::String,
      .optional = true,
      .computed = true,
      .validate_func = ValidateNetworkCIDR(),
      .description = "Network allowed to connect, as a CIDR block; set this or ip_address."};
  block->schema["ip_address"] = {
      .type = Kind::String,
      .optional = true,
      .computed = true,
      .validate_func = plugin::SingleIP(),
      .description = "Single IP address allowed to connect; set this or cidr_block."};
  block->schema["comment"] = {.type = Kind::String,
                              .optional = true,
                              .computed = true,
                              .validate_func = plugin::NoZeroValues(),
                              .description = "Free text that says what the entry is for."};
  block->validate = ValidateWhitelistEntry;
  return {.type = Kind::Set,
          .required = true,
          .elem = block,
          .set_func = FilterParamsHash,
          .description =
              "Entries of the project's IP whitelist that this resource manages; entries of the "
              "project added elsewhere are left alone, neither shown in plans nor deleted. A "
              "change is made in place: new and changed entries are added first, then removed "
              "ones are deleted; unchanged entries are left alone.",
          .nesting = plugin::Nesting::kBlock};
}

}  // namespace

const plugin::Binding<ProjectIPWhitelistGroup>& ProjectIPWhitelistBinding() {
  static const plugin::Binding<ProjectIPWhitelistGroup> kBinding = [] {
    const plugin::Schema whitelist = WhitelistSchema();
    return plugin::Binding<ProjectIPWhitelistGroup>({
        plugin::Member(
            "project_id", &ProjectIPWhitelistGroup::project_id,
            {.type = Kind::String,
             .required = true,
             .description = "Identifier of the project whose whitelist holds the entries."},
            {plugin::RequiresReplace("the entries belong to the project they were added to")}),
        plugin::Accessor<ProjectIPWhitelistGroup>(
            "whitelist", FlattenEntries,
            [whitelist](ProjectIPWhitelistGroup& g, const Value& v) -> base::Error {
              if (v.kind() != Value::Kind::List) return base::Error("expected a set");
              // Sent in set-to-list order, as the plan shows the entries.
              for (const Value& b : plugin::SetOrdered(whitelist, v.as_list(), false))
                g.entries.push_back(EntryOf(b));
              return {};
            },
            whitelist),
        // The identifier names the entries, so a change of the whitelist decides it again.
        plugin::Accessor<ProjectIPWhitelistGroup>(
            "id", nullptr, nullptr,
            {.type = Kind::String,
             .computed = true,
             .description = "The project and the keys of its entries, as one identifier."},
            {plugin::UseStateForUnknown({"whitelist"})}),
    });
  }();
  return kBinding;
}

}  // namespace korvaneombrix
