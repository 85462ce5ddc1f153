// Every attribute the provider declares, nested ones included, carries a description, and none
// rewrites a value the user writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvaneombrix/provider.h"
#include "plugin/schema.h"

namespace kotest {
namespace {

// Appends "<where>.<name>" for every attribute of `m` (and of its nested blocks) without one.
void CollectUndescribed(const plugin::SchemaMap& m, const std::string& where,
                        std::vector<std::string>* out) {
  for (const auto& [name, s] : m) {
    const std::string path = where + "." + name;
    if (s.description.empty()) out->push_back(path);
    if (auto* nested = std::get_if<std::shared_ptr<plugin::Resource>>(&s.elem); nested && *nested)
      CollectUndescribed((*nested)->schema, path, out);
  }
}

TEST(SchemaDescriptions, EveryAttributeOfEveryTypeHasOne) {
  auto p = korvaneombrix::Provider();
  std::vector<std::string> missing;
  CollectUndescribed(p->schema, "provider", &missing);
  ASSERT_FALSE(p->resources.empty());
  ASSERT_FALSE(p->data_sources.empty());
  for (const auto& [type, r] : p->resources) CollectUndescribed(r->schema, type, &missing);
  for (const auto& [type, r] : p->data_sources)
    CollectUndescribed(r->schema, "data." + type, &missing);
  std::string list;
  for (const std::string& m : missing) list += "\n  " + m;
  EXPECT_TRUE(missing.empty()) << "attributes without a description:" << list;
}

// No type rewrites what the user writes: such values compare by meaning instead.
TEST(SchemaDeclarations, NoNormaliserOnAWritableAttribute) {
  auto p = korvaneombrix::Provider();
  std::string faults;
  for (const auto& [type, r] : p->resources)
    for (const std::string& f : plugin::SchemaFaults(r->schema)) faults += "\n  " + type + "." + f;
  EXPECT_TRUE(faults.empty()) << faults;
}

}  // namespace
}  // namespace kotest
