// The whitelist's binding: the schema it gives, expand of the written entries, the body of a
// change and flatten of the entries the service holds.
#include "korvaneombrix/project/project_ip_whitelist_binding.h"

#include <gtest/gtest.h>

#include "korvaneombrix/project/project_ip_whitelist.h"
#include "korvaneombrix/resources.h"
#include "plugin/type.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;
using plugin::ValueList;
using plugin::ValueMap;

// 24 hexadecimal digits, the form that the importer demands of a project identifier.
const char kProject[] = "5f0000000000000000000001";

Value Object(ValueMap m) {
  // emplace leaves a key that is already there alone, so the given values win and only the missing
  // attributes become null.
  for (const char* k : {"id", "project_id", "whitelist"}) m.emplace(k, Value::Null());
  return Value(std::move(m));
}

// A whitelist block in wire form: every attribute present.
Value Block(Value cidr, Value ip, Value comment) {
  // A default Value() passed for an argument stands for null, which the tests keep apart from
  // Value::Unknown() and from an empty string.
  return ValueMap{{"cidr_block", std::move(cidr)},
                  {"ip_address", std::move(ip)},
                  {"comment", std::move(comment)}};
}

ProjectIPWhitelist Entry(const std::string& cidr, const std::string& ip,
                         const std::string& comment) {
  // The record has no null: an empty string in a field means that the entry does not have it.
  // Flatten has to turn that back into null.
  ProjectIPWhitelist e;
  e.cidr_block = cidr;
  e.ip_address = ip;
  e.comment = comment;
  return e;
}

// Entries as "cidr|ip|comment" texts, in order.
std::vector<std::string> Texts(const std::vector<ProjectIPWhitelist>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.cidr_block + "|" + e.ip_address + "|" + e.comment);
  return out;
}

TEST(ProjectIPWhitelistBindingTest, SchemaIsDerived) {
  const plugin::SchemaMap rs = ResourceProjectIPWhitelist()->schema;
  // The three are project_id, whitelist and id. The identifier is part of the schema here because
  // it carries a rule of its own, checked at the end of this test.
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_TRUE(rs.at("project_id").required);
  EXPECT_TRUE(rs.at("project_id").force_new);
  const plugin::Schema& wl = rs.at("whitelist");
  EXPECT_EQ(wl.type, Kind::Set);
  EXPECT_TRUE(wl.required);
  EXPECT_FALSE(wl.force_new) << "changed in place";
  EXPECT_EQ(wl.nesting, plugin::Nesting::kBlock);
  // The set needs its own hash function, because an element is identified by its network or
  // address and not by its comment.
  EXPECT_TRUE(wl.set_func);
  // The page says that entries added elsewhere stay as they are.
  EXPECT_NE(wl.description.find("added elsewhere are left alone"), std::string::npos)
      << wl.description;
  const auto& block = std::get<std::shared_ptr<plugin::Resource>>(wl.elem);
  // This validator sees the block as a whole, which a rule across attributes needs, such as
  // setting exactly one of cidr_block and ip_address. The validators checked below see one
  // attribute each.
  EXPECT_TRUE(block->validate);
  for (const char* k : {"cidr_block", "ip_address", "comment"}) {
    SCOPED_TRACE(k);
    const plugin::Schema& s = block->schema.at(k);
    // Optional and computed together let a configuration leave the attribute out and still accept
    // a value from the service.
    EXPECT_TRUE(s.optional && s.computed);
    EXPECT_TRUE(s.validate_func);
    EXPECT_FALSE(s.description.empty());
  }
  EXPECT_TRUE(rs.at("id").computed);
  // The identifier is built from the entry keys, so a plan that changes the whitelist has to show
  // it as unknown and not promise the old one.
  EXPECT_EQ(rs.at("id").changed_by, std::vector<std::string>{"whitelist"});
  for (const auto& [k, s] : rs) EXPECT_FALSE(s.description.empty()) << k;
}

TEST(ProjectIPWhitelistBindingTest, ExpandSendsOnlyWrittenKnownValues) {
  const plugin::SchemaMap schema =
      plugin::WithImplicitId(ProjectIPWhitelistBinding().ResourceSchema());
  struct Case {
    const char* what;
    ValueMap planned;
    std::string project;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"written",
       {{"project_id", kProject},
        {"whitelist",
         ValueList{Block("10.0.0.0/16", Value(), "wide"), Block(Value(), "192.0.2.7", Value())}}},
       kProject,
       {"10.0.0.0/16||wide", "|192.0.2.7|"}},
      {"a comment not known yet is sent as none",
       {{"project_id", kProject},
        {"whitelist", ValueList{Block("10.0.0.0/16", Value(), Value::Unknown())}}},
       kProject,
       {"10.0.0.0/16||"}},
      {"not written", {}, "", {}},
      {"not known yet",
       {{"project_id", Value::Unknown()}, {"whitelist", Value::Unknown()}},
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null prior state makes this a creation, with only the planned values to expand.
    ResourceData d(&schema, Value(), Object(c.planned));
    auto got = ProjectIPWhitelistBinding().Expand(d);
    ASSERT_FALSE(got.err) << got.err.message();
    EXPECT_EQ(got.value.project_id, c.project);
    // Null and unknown both arrive as empty text in the record, so the first row's address entry
    // has neither a block nor a comment.
    EXPECT_EQ(Texts(got.value.entries), c.entries);
  }
}

TEST(ProjectIPWhitelistBindingTest, AChangeSendsExactlyThatAttribute) {
  const plugin::SchemaMap schema =
      plugin::WithImplicitId(ProjectIPWhitelistBinding().ResourceSchema());
  const Value prior = Object({{"id", "x"},
                              {"project_id", kProject},
                              {"whitelist", ValueList{Block("10.0.0.0/16", Value(), "wide")}}});
  struct Case {
    const char* what;
    ValueMap change;
    std::vector<std::string> sent;
  };
  // project_id is reported as changed although the schema replaces the resource for it.
  // ExpandChanged lists what differs and does not decide between update and replacement.
  const Case cases[] = {
      {"nothing", {}, {}},
      // The one attribute changed in place.
      {"whitelist",
       {{"whitelist", ValueList{Block("10.0.0.0/16", Value(), "wider")}}},
       {"whitelist"}},
      {"project_id (a replacement)", {{"project_id", "5f0000000000000000000002"}}, {"project_id"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The plan starts as a copy of the prior state with the row's change laid over it, so an
    // untouched attribute is equal on both sides and must not be sent.
    ValueMap planned = prior.as_map();
    for (const auto& [k, v] : c.change) planned[k] = v;
    ResourceData d(&schema, prior, Value(planned));
    std::vector<std::string> sent;
    auto got = ProjectIPWhitelistBinding().ExpandChanged(d, &sent);
    ASSERT_FALSE(got.err) << got.err.message();
    EXPECT_EQ(sent, c.sent);
    // The attribute travels whole: the record holds the planned entry with its new comment, not a
    // difference from the old one.
    if (c.sent == std::vector<std::string>{"whitelist"}) {
      EXPECT_EQ(Texts(got.value.entries), std::vector<std::string>{"10.0.0.0/16||wider"});
    }
  }
}

TEST(ProjectIPWhitelistBindingTest, FlattenKeepsWhatTheServiceDidNotSendNull) {
  const plugin::SchemaMap schema =
      plugin::WithImplicitId(ProjectIPWhitelistBinding().ResourceSchema());
  // Prior state with nothing but an identifier and no plan is the situation of a read, in which
  // all other attributes come from the service's record.
  ResourceData d(&schema, Object({{"id", "x"}}), Value());
  const ProjectIPWhitelistGroup g{kProject,
                                  {Entry("10.0.0.0/16", "", "wide"), Entry("", "192.0.2.7", "")}};
  ASSERT_FALSE(ProjectIPWhitelistBinding().Flatten(g, d, "project IP whitelist (x)"));
  const Value st = d.State();
  EXPECT_EQ(plugin::Field(st, "project_id"), Value(kProject));
  const ValueList& wl = plugin::Field(st, "whitelist").as_list();
  ASSERT_EQ(wl.size(), 2u);
  // Set order: by element key.
  EXPECT_EQ(wl[0], Block("10.0.0.0/16", Value(), "wide"));
  // The empty cidr_block and comment of the record are null here. Empty strings would differ from
  // a configuration that leaves them out.
  EXPECT_EQ(wl[1], Block(Value(), "192.0.2.7", Value()));
}

}  // namespace
}  // namespace korvaneombrix
