// The private IP mode's binding: the schema it gives, expand, the body a change sends and
// flatten of the service's record.
#include "korvaneombrix/network/private_ip_mode_binding.h"

#include <gtest/gtest.h>

#include "korvaneombrix/resources.h"
#include "plugin/type.h"

namespace korvaneombrix {
namespace {

using plugin::ResourceData;
using plugin::Value;
using plugin::ValueMap;

Value Object(ValueMap m) {
  for (const char* k : {"id", "project_id", "enabled"}) m.emplace(k, Value::Null());
  return Value(std::move(m));
}

TEST(PrivateIPModeBindingTest, SchemaExpandUpdateAndFlatten) {
  const plugin::SchemaMap rs = ResourcePrivateIPMode()->schema;
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_TRUE(rs.at("project_id").required && rs.at("project_id").force_new);
  EXPECT_TRUE(rs.at("enabled").required && !rs.at("enabled").force_new);
  for (const auto& [k, s] : rs) EXPECT_FALSE(s.description.empty()) << k;

  const plugin::SchemaMap schema = plugin::WithImplicitId(PrivateIPModeBinding().ResourceSchema());
  // false is a written value and is sent; unknown is not.
  for (const Value& v : {Value(false), Value(true), Value::Unknown()}) {
    ResourceData d(&schema, Value(), Object({{"project_id", "p"}, {"enabled", v}}));
    auto got = PrivateIPModeBinding().Expand(d);
    ASSERT_TRUE(got.ok()) << got.err.message();
    if (v.is_unknown())
      EXPECT_FALSE(got.value.enabled.has_value());
    else
      EXPECT_EQ(got.value.enabled, std::optional<bool>(v.as_bool()));
  }

  const Value prior = Object({{"id", "p"}, {"project_id", "p"}, {"enabled", true}});
  ResourceData changed(&schema, prior,
                       Object({{"id", "p"}, {"project_id", "p"}, {"enabled", false}}));
  std::vector<std::string> sent;
  ASSERT_TRUE(PrivateIPModeBinding().ExpandChanged(changed, &sent).ok());
  EXPECT_EQ(sent, std::vector<std::string>{"enabled"});

  // The service's false reads back as false, not null.
  ResourceData read(&schema, Object({{"id", "p"}, {"project_id", "p"}}), Value());
  ASSERT_FALSE(PrivateIPModeBinding().Flatten(PrivateIPMode{.enabled = false}, read, "mode (p)"));
  EXPECT_EQ(plugin::Field(read.State(), "enabled"), Value(false));
  EXPECT_EQ(plugin::Field(read.State(), "project_id"), Value("p"));
}

}  // namespace
}  // namespace korvaneombrix
