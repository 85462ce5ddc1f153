// The generated configuration's HCL: escaping, the value forms, what a resource block leaves
// out, and a layout the hosts' formatter leaves unchanged.
#include "tests/e2e/query_hcl.h"

#include <gtest/gtest.h>

namespace query {
namespace {

using plugin::ValueList;
using plugin::ValueMap;
using NestedBlock = tfplugin5::Schema::NestedBlock;
using K = Type::K;

// Each row is rendered on its own and compared as whole text, so a changed space or line break
// fails it just as a wrong value does.
TEST(HclExpressionTest, WritesEachValueForm) {
  struct Case {
    const char* name;
    Value value;
    std::string want;
  };
  // Only a dollar or percent sign directly before a brace is doubled, so `$ % $$` comes back
  // unchanged. The control-character literal is split in two because `\x01b` would be read as the
  // single escape 0x1b. Map keys are padded to the widest one as written, quotes included: `"app
  // name"` takes 10 characters, so `tier-1_b` with 8 gets two extra spaces. `null` and `9lives`
  // need quotes although they hold no space: one is a keyword, the other starts with a digit.
  const Case cases[] = {
      {"plain string", Value("orders"), R"("orders")"},
      {"quotes and backslashes", Value(R"(a"b\c)"), R"("a\"b\\c")"},
      {"line breaks and tabs", Value("one\ntwo\r\tthree"), R"("one\ntwo\r\tthree")"},
      {"template introducers doubled", Value("${a} %{b} $ % $$"), R"("$${a} %%{b} $ % $$")"},
      {"control characters",
       Value(std::string("a\x01"
                         "b\x7f")),
       R"("a\u0001b\u007f")"},
      {"non-ASCII kept", Value("zürich ✓"), R"("zürich ✓")"},
      {"invalid UTF-8 replaced", Value(std::string("a\xff")), "\"a\xEF\xBF\xBD\""},
      {"whole number", Value(int64_t{-42}), "-42"},
      {"fraction", Value(0.25), "0.25"},
      {"large float without exponent", Value(1e21), "1000000000000000000000"},
      {"bool", Value(true), "true"},
      {"null", Value(), "null"},
      {"list", Value(ValueList{"a", int64_t{1}, Value()}), R"(["a", 1, null])"},
      {"empty list", Value(ValueList{}), "[]"},
      {"empty map", Value(ValueMap{}), "{}"},
      {"map keys bare or quoted",
       Value(ValueMap{{"app name", "x"}, {"null", "y"}, {"tier-1_b", "z"}, {"9lives", "w"}}),
       "{\n  \"9lives\"   = \"w\"\n  \"app name\" = \"x\"\n  \"null\"     = \"y\"\n"
       "  tier-1_b   = \"z\"\n}"},
      {"list of objects",
       Value(ValueList{ValueMap{{"host", "a"}, {"port", int64_t{1}}},
                       ValueMap{{"host", "b"}, {"port", int64_t{2}}}}),
       "[{\n  host = \"a\"\n  port = 1\n  }, {\n  host = \"b\"\n  port = 2\n}]"},
  };
  for (const auto& c : cases) EXPECT_EQ(HclExpression(c.value), c.want) << c.name;
}

// Each letter in `flags` turns on one flag, in any order, and an absent letter leaves its flag
// false. "oc", for instance, gives an attribute that is both optional and computed.
AttributeSchema Attr(const std::string& name, Type t, const std::string& flags) {
  AttributeSchema a{.name = name, .type = std::move(t)};
  a.required = flags.find('r') != std::string::npos;
  a.optional = flags.find('o') != std::string::npos;
  a.computed = flags.find('c') != std::string::npos;
  a.sensitive = flags.find('s') != std::string::npos;
  a.deprecated = flags.find('d') != std::string::npos;
  return a;
}

const Type kString = Type::Prim(K::String);
const Type kNumber = Type::Prim(K::Number);

// A resource with every kind of attribute the generator must treat differently, and list,
// single and map blocks.
BlockSchema ThingSchema() {
  BlockSchema rule{{Attr("action", kString, "r"), Attr("priority", kNumber, "o")}, {}};
  BlockSchema settings{{Attr("enabled", Type::Prim(K::Bool), "o")}, {}};
  BlockSchema zone{{Attr("nodes", kNumber, "r")}, {}};
  // The entries stand in name order, as BlockFromProto would deliver them; a schema built by hand
  // does not pass through its sorting.
  return BlockSchema{
      {Attr("id", kString, "oc"), Attr("labels", Type::Collection(K::Map, kString), "o"),
       Attr("name", kString, "r"), Attr("note", kString, "o"), Attr("old", kString, "od"),
       Attr("password", kString, "os"), Attr("secret_token", kString, "rs"),
       Attr("size", kNumber, "oc"), Attr("state", kString, "c"),
       Attr("tags", Type::Collection(K::Set, kString), "o")},
      {{"rule", NestedBlock::LIST, rule},
       {"settings", NestedBlock::SINGLE, settings},
       {"zone", NestedBlock::MAP, zone}}};
}

TEST(ResourceBlockTest, WritesWhatAUserWouldAndAlignsAsTheFormatterDoes) {
  // `id`, `note` and `secret_token` have no value here: the first two must vanish, while the
  // required sensitive one must still get its null line. `old`, `password` and `state` hold values
  // that must not reach the text.
  const Value config(ValueMap{
      {"labels", ValueMap{{"app name", "orders"}, {"tier", "db"}}},
      {"name", "orders-${env}"},
      {"old", "kept out: deprecated"},
      {"password", "kept out: sensitive"},
      {"size", int64_t{3}},
      {"state", "kept out: computed only"},
      {"tags", ValueList{"a", "b"}},
      {"rule", ValueList{ValueMap{{"action", "allow"}, {"priority", int64_t{1}}},
                         ValueMap{{"action", "deny"}}}},
      {"settings", ValueMap{{"enabled", true}}},
      {"zone", ValueMap{{"eu", ValueMap{{"nodes", int64_t{3}}}}}},
  });
  // `labels` spans several lines and so breaks the alignment: it does not line up with `provider`,
  // and the attributes after it are padded to the 12 characters of `secret_token`. Nested blocks
  // align separately, so `action` is padded in the first rule but not in the second, which has no
  // `priority`.
  EXPECT_EQ(ResourceBlock("test_thing", "all_0", "test", ThingSchema(), config),
            R"(resource "test_thing" "all_0" {
  provider = test
  labels = {
    "app name" = "orders"
    tier       = "db"
  }
  name         = "orders-$${env}"
  password     = null # sensitive
  secret_token = null # sensitive
  size         = 3
  tags         = ["a", "b"]
  rule {
    action   = "allow"
    priority = 1
  }
  rule {
    action = "deny"
  }
  settings {
    enabled = true
  }
  zone "eu" {
    nodes = 3
  }
}
)");
}

TEST(ResourceBlockTest, NullBlocksAndAttributesAreLeftOut) {
  // Without a multi-line value in between, `provider` is padded along with the other attributes.
  // An empty list for `rule` and absent values for `settings` and `zone` alike write no block.
  EXPECT_EQ(ResourceBlock("test_thing", "x_1", "test.eu", ThingSchema(),
                          Value(ValueMap{{"name", "n"}, {"rule", ValueList{}}})),
            R"(resource "test_thing" "x_1" {
  provider     = test.eu
  name         = "n"
  password     = null # sensitive
  secret_token = null # sensitive
}
)");
}

TEST(ImportBlockTest, CarriesTheIdentityWithoutItsNullAttributes) {
  const BlockSchema identity{{Attr("cluster_name", kString, "r"), Attr("project_id", kString, "r"),
                              Attr("region", kString, "o")},
                             {}};
  // The address and the provider are written bare, as references, while identity values are quoted
  // and escaped. `region` is present but null, so its whole line must go.
  EXPECT_EQ(ImportBlock("test_thing.all_0", "test", identity,
                        Value(ValueMap{
                            {"cluster_name", "c1"}, {"project_id", "p\"1"}, {"region", Value()}})),
            R"(import {
  to       = test_thing.all_0
  provider = test
  identity = {
    cluster_name = "c1"
    project_id   = "p\"1"
  }
}
)");
}

TEST(QuerySchemaTest, ReadsBlocksAndTheirImpliedType) {
  tfplugin5::Schema::Block block;
  auto* a = block.add_attributes();
  a->set_name("name");
  // The type field holds JSON text, so a primitive type carries its own quotes inside the string.
  a->set_type(R"("string")");
  a->set_required(true);
  auto* nested = block.add_block_types();
  nested->set_type_name("rule");
  nested->set_nesting(NestedBlock::SET);
  auto* inner = nested->mutable_block()->add_attributes();
  inner->set_name("ports");
  inner->set_type(R"(["list","number"])");
  inner->set_optional(true);
  auto b = BlockFromProto(block);
  ASSERT_TRUE(b.ok()) << b.err.message();
  EXPECT_EQ(
      ImpliedType(b.value),
      Type::Object(
          {{"name", kString},
           {"rule", Type::Collection(
                        K::Set, Type::Object({{"ports", Type::Collection(K::List, kNumber)}}))}}));

  // `inner` still points into `block`, so this edit changes the message in place and the second
  // read meets the broken type.
  inner->set_type("[list");
  b = BlockFromProto(block);
  ASSERT_FALSE(b.ok());
  EXPECT_NE(b.err.message().find("block rule: attribute ports"), std::string::npos)
      << b.err.message();
}

}  // namespace
}  // namespace query
