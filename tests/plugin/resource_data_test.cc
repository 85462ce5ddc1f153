// The resource data handle: the semantics operations rely on.
#include "plugin/resource_data.h"

#include <gtest/gtest.h>

#include "plugin/attr_value.h"
#include "plugin/type.h"
#include "tests/plugin/test_provider.h"

namespace plugin {
namespace {

Schema Attr(Kind k, bool optional = true) {
  Schema s;
  s.type = k;
  s.optional = optional;
  return s;
}

// Shared schema for the handle tests, with attributes picked so that each shows a different
// storage rule: scalars, a hashed set, a plain map, a map described by a resource, nested blocks,
// a list-of-object attribute, a normalised string and one compared by meaning.
class ResourceDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schema_["count"] = Attr(Kind::Int);
    schema_["ratio"] = Attr(Kind::Float);
    schema_["flag"] = Attr(Kind::Bool);
    schema_["name"] = Attr(Kind::String);
    Schema tags = Attr(Kind::Set);
    tags.elem = Kind::String;
    // Keys: "ab" -> 1234, "z" -> 99, "cd" -> 1234 (same as "ab").
    tags.set_func = [](const Value& v) -> int64_t {
      const std::string& s = v.as_string();
      // The hash for "z" is negative, yet the element is later addressed as tags.99, so the key is
      // the absolute value. "ab" and "cd" collide on purpose to exercise merging.
      return s == "z" ? -99 : 1234;
    };
    schema_["tags"] = tags;
    Schema labels = Attr(Kind::Map);
    labels.elem = Kind::String;
    schema_["labels"] = labels;
    auto elem = std::make_shared<Resource>();
    elem->schema["oplog_size_mb"] = Attr(Kind::Int);
    elem->schema["javascript_enabled"] = Attr(Kind::Bool);
    // A map whose element is a Resource differs from labels above: its entries are declared Int
    // and Bool but are held and read as text, so oplog_size_mb reads "512" and, when unset, ""
    // rather than 0.
    Schema adv = Attr(Kind::Map);
    adv.elem = elem;
    schema_["advanced"] = adv;
    auto block = std::make_shared<Resource>();
    block->schema["num"] = Attr(Kind::Int);
    block->schema["zone"] = Attr(Kind::String);
    Schema specs = Attr(Kind::List);
    specs.elem = block;
    schema_["specs"] = specs;
    Schema grants = Attr(Kind::List);  // optional+computed: a list-of-object attribute
    grants.computed = true;
    grants.elem = block;
    schema_["grants"] = grants;
    Schema upper = Attr(Kind::String);
    // The brackets make it visible whether the function ran on a written value: "a" must come back
    // as "<a>".
    upper.state_func = [](const Value& v) { return "<" + v.as_string() + ">"; };
    schema_["norm"] = upper;
    Schema region = Attr(Kind::String);  // any letter case names the same region
    region.same_func = SameBy([](const Value& v) {
      std::string t = v.as_string();
      // tolower is undefined for negative arguments other than EOF, hence the detour through
      // unsigned char.
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return t;
    });
    schema_["region"] = region;
    schema_ = WithImplicitId(schema_);
  }
  // Builds a complete object: each schema attribute starts as null and the given entries then
  // overwrite it, so a test names just the values it cares about. It reads schema_, so it depends
  // on SetUp having run, including the implicit id.
  Value Obj(ValueMap m) {
    ValueMap out;
    for (const auto& [n, s] : schema_) out[n] = Value::Null();
    for (auto& [k, v] : m) out[k] = v;
    return Value(out);
  }
  // Handles receive the address of this map, so it has to outlive them. As a fixture member it
  // does, because the handles are locals of the test bodies.
  SchemaMap schema_;
};

// The two lookups differ on written zero values. GetOk reports true for a known value that is not
// zero, GetOkExists for one that is set and known, so count written as 0 gives false and true. An
// unknown counts as absent for both.
TEST_F(ResourceDataTest, GetOkAndGetOkExistsOnZeroAndUnsetValues) {
  ResourceData d(&schema_, Value::Null(),
                 Obj({{"count", Value(0)},
                      {"flag", Value(false)},
                      {"name", Value("x")},
                      {"ratio", Value::Unknown()}}));
  struct Case {
    const char* key;
    Value value;
    bool ok, exists;
  };
  const Case cases[] = {
      {"count", Value(0), false, true},  // written as 0
      {"flag", Value(false), false, true},
      {"name", Value("x"), true, true},
      {"ratio", Value(0.0), false, false},  // not known yet
      {"labels", Value(ValueMap{}), false, false},
      {"tags", Value(ValueList{}), false, false},
      {"specs", Value(ValueList{}), false, false},
      {"advanced.oplog_size_mb", Value(""), false, false},
      {"nope", Value::Null(), false, false},
  };
  for (const auto& c : cases) {
    auto [v, ok] = d.GetOk(c.key);
    EXPECT_EQ(v, c.value) << c.key;
    // Numbers compare numerically across kinds, so 0 equals 0.0. The separate kind check catches a
    // Float attribute answering with an Int zero.
    EXPECT_EQ(v.kind(), c.value.kind()) << c.key;
    EXPECT_EQ(ok, c.ok) << c.key;
    EXPECT_EQ(d.GetOkExists(c.key).second, c.exists) << c.key;
  }
}

TEST_F(ResourceDataTest, SetsMergeEqualKeysAndListInKeyTextOrder) {
  ResourceData d(&schema_, Value::Null(), Value::Null());
  // Set returns an error object that converts to true on failure, hence ASSERT_FALSE for a write
  // that must succeed.
  ASSERT_FALSE(d.Set("tags", Value(ValueList{Value("z"), Value("ab"), Value("cd")})));
  // "ab" and "cd" share key 1234: the first stays. "1234" < "99" as text.
  EXPECT_EQ(d.Get("tags"), Value(ValueList{Value("ab"), Value("z")}));
  EXPECT_EQ(d.Get("tags.#"), Value(2));
  EXPECT_EQ(d.Get("tags.99"), Value("z"));  // element by key
  // State() is null while the id is empty, so the id has to be set before the stored tags can be
  // looked at.
  d.SetId("x");
  EXPECT_EQ(d.State().as_map().at("tags"), Value(ValueList{Value("ab"), Value("z")}));
}

TEST_F(ResourceDataTest, NestedBlocksMapsAndPaths) {
  Value state =
      Obj({{"id", Value("i-1")},
           {"specs", Value(ValueList{Value(ValueMap{{"num", Value(2)}, {"zone", Value()}})})},
           {"advanced", Value(ValueMap{{"oplog_size_mb", Value("512")}})}});
  ResourceData d(&schema_, state, Value::Null());
  EXPECT_EQ(d.Id(), "i-1");
  // Every attribute of a block element is present; unset ones read as zero values.
  EXPECT_EQ(d.Get("specs"),
            Value(ValueList{Value(ValueMap{{"num", Value(2)}, {"zone", Value("")}})}));
  EXPECT_EQ(d.Get("specs.0.num"), Value(2));
  // A list-of-object attribute may be null: it reads as an empty list.
  EXPECT_EQ(d.GetOkExists("grants"), std::make_pair(Value(ValueList{}), false));
  // The "#" segment asks for the element count, which is 0 rather than null even though the
  // attribute itself is null.
  EXPECT_EQ(d.Get("grants.#"), Value(0));
  ResourceData g(
      &schema_,
      Obj({{"grants", Value(ValueList{Value(ValueMap{{"num", Value(1)}, {"zone", Value()}})})}}),
      Value::Null());
  EXPECT_EQ(g.Get("grants"),
            Value(ValueList{Value(ValueMap{{"num", Value(1)}, {"zone", Value("")}})}));
  EXPECT_EQ(g.Get("grants.0.zone"), Value(""));
  // A missing element reads as null, unlike an unset attribute of an existing element, which reads
  // as the zero value of its kind.
  EXPECT_EQ(d.Get("specs.5.num"), Value::Null());
  EXPECT_EQ(d.Get("advanced"), Value(ValueMap{{"oplog_size_mb", Value("512")}}));
  EXPECT_EQ(d.Get("advanced.oplog_size_mb"), Value("512"));
  EXPECT_EQ(d.Get("advanced.javascript_enabled"), Value(""));

  // Map-of-resource entries are stored as text whatever the written kind.
  ASSERT_FALSE(d.Set("advanced", Value(ValueMap{{"javascript_enabled", Value(true)},
                                                {"oplog_size_mb", Value(int64_t{1024})}})));
  EXPECT_EQ(d.Get("advanced.javascript_enabled"), Value("true"));
  EXPECT_EQ(d.Get("advanced.oplog_size_mb"), Value("1024"));
}

TEST_F(ResourceDataTest, SetChecksKindsNormalisesAndClears) {
  ResourceData d(&schema_, Obj({{"id", Value("i-1")}, {"name", Value("old")}}), Value::Null());
  struct Bad {
    const char* key;
    Value v;
  };
  // Kinds are not converted on write: the text "12" is no Int, 3 is no String and 1.5 is not
  // whole. The check also reaches into block elements, so a text num inside specs fails. A path
  // such as specs.0.num can be read but not written, because blocks are set as a whole list.
  const Bad bad[] = {
      {"count", Value("12")},
      {"count", Value(1.5)},
      {"name", Value(3)},
      {"flag", Value("true")},
      {"tags", Value("a")},
      {"labels", Value(ValueList{})},
      {"specs", Value(ValueList{Value("not a map")})},
      {"specs", Value(ValueList{Value(ValueMap{{"num", Value("x")}})})},
      {"nope", Value(1)},
      {"specs.0.num", Value(1)},
  };
  for (const auto& b : bad) EXPECT_TRUE(d.Set(b.key, b.v)) << b.key;
  // The one widening shown: an integer is accepted for a Float attribute, and it is stored as
  // Float, as the kind check on the next line confirms.
  EXPECT_FALSE(d.Set("ratio", Value(2)));
  EXPECT_EQ(d.Get("ratio").kind(), Value::Kind::Float);
  EXPECT_FALSE(d.Set("norm", Value("a")));
  EXPECT_EQ(d.Get("norm"), Value("<a>"));
  EXPECT_FALSE(d.Set("name", Value::Null()));  // an absent reference clears
  EXPECT_EQ(d.GetOkExists("name"), std::make_pair(Value(""), false));
  // Nothing in the schema or the data sets a create timeout, so this is the fallback.
  EXPECT_EQ(d.Timeout("create"), std::chrono::minutes(20));
}

// The comparison is between the planned object and the prior state. An unknown in the plan counts
// as a change, since the final value may differ; labels is null on both sides and therefore does
// not.
TEST_F(ResourceDataTest, HasChangeComparesPlanWithState) {
  Value state = Obj({{"id", Value("i-1")}, {"name", Value("a")}, {"count", Value(1)}});
  Value planned = Obj({{"id", Value("i-1")},
                       {"name", Value("a")},
                       {"count", Value(2)},
                       {"ratio", Value::Unknown()}});
  ResourceData d(&schema_, state, planned);
  EXPECT_FALSE(d.HasChange("name"));
  EXPECT_TRUE(d.HasChange("count"));
  EXPECT_TRUE(d.HasChange("ratio"));
  EXPECT_FALSE(d.HasChange("labels"));
  // HasChange must keep answering from the plan after a write, or an operation that stores results
  // as it goes would see its own writes as requested changes.
  ASSERT_FALSE(d.Set("name", Value("b")));  // values written now are not a planned change
  EXPECT_FALSE(d.HasChange("name"));
  EXPECT_EQ(d.Get("count"), Value(2));
}

// Two handles cover the two halves of an operation. The first has a plan and asks HasChange; the
// second has no plan and writes an answer over the state. With "us" stored, an answer of "US"
// leaves "us" in place, so the next plan sees no difference, while "EU" replaces it.
TEST_F(ResourceDataTest, AnotherSpellingIsNoChangeAndReadsKeepTheStoredOne) {
  const Value state = Obj({{"id", Value("i-1")}, {"region", Value("us")}});
  struct Case {
    const char* planned;  // the plan's spelling
    bool change;          // a change the service must see
    const char* read;     // what the service answers
    const char* stored;   // what the state keeps
  };
  const Case cases[] = {
      {"US", false, "US", "us"},  // new spelling: no change, the answer keeps the stored one
      {"us", false, "us", "us"},
      {"eu", true, "EU", "EU"},  // a real change stores the answer
  };
  for (const auto& c : cases) {
    ResourceData d(&schema_, state, Obj({{"id", Value("i-1")}, {"region", Value(c.planned)}}));
    EXPECT_EQ(d.HasChange("region"), c.change) << c.planned;
    ResourceData read(&schema_, state, Value::Null());
    ASSERT_FALSE(read.Set("region", Value(c.read)));
    EXPECT_EQ(read.State().as_map().at("region"), Value(c.stored)) << c.read;
  }
}

// A write that reads the same as the earlier value leaves the earlier one in the state. Here
// "name" is planned as null and written as "", which both read as "", so null survives. For ratio,
// 0.5 differs from what null reads as, so it is stored.
TEST_F(ResourceDataTest, ValuesWrittenAsTheyReadKeepTheEarlierWireValue) {
  Value planned = Obj({{"id", Value("i-1")}, {"name", Value::Null()}, {"count", Value(3)}});
  ResourceData d(&schema_, Value::Null(), planned);
  ASSERT_FALSE(d.Set("name", Value("")));  // reads the same as null
  ASSERT_FALSE(d.Set("count", Value(3)));
  ASSERT_FALSE(d.Set("ratio", Value(0.5)));
  Value st = d.State();
  EXPECT_TRUE(st.as_map().at("name").is_null());
  EXPECT_EQ(st.as_map().at("count"), Value(3));
  EXPECT_EQ(st.as_map().at("ratio"), Value(0.5));
  EXPECT_EQ(st.as_map().at("specs"), Value(ValueList{}));  // blocks never null
  EXPECT_TRUE(st.as_map().at("grants").is_null());         // attributes may be
  // An empty id means the object no longer exists, so the whole state becomes null whatever was
  // written before.
  d.SetId("");
  EXPECT_TRUE(d.State().is_null());
}

TEST(ResourceDataComputedTest, ComputedOnlyValuesAreAnswersNotGaps) {
  // A data source: the configuration leaves every computed attribute null, the read writes
  // zero values. Computed-only ones keep them (also inside nested blocks); an optional one the
  // user left null stays null.
  auto row = std::make_shared<Resource>();
  row->schema["name"] = {.type = Kind::String, .computed = true};
  row->schema["size"] = {.type = Kind::Int, .computed = true};
  SchemaMap m;
  m["count"] = {.type = Kind::Int, .computed = true};
  m["ready"] = {.type = Kind::Bool, .computed = true};
  m["names"] = {.type = Kind::List, .computed = true, .elem = Kind::String};
  m["rows"] = {.type = Kind::List, .computed = true, .elem = row};
  // The one attribute here the user could have written. Its null is a choice rather than a gap, so
  // an empty string read back must not replace it.
  m["comment"] = {.type = Kind::String, .optional = true, .computed = true};
  m = WithImplicitId(m);
  Value config = ConformObject(m, Value(ValueMap{}));
  ResourceData d(&m, Value::Null(), config);
  d.SetId("x");
  ASSERT_FALSE(d.Set("count", Value(0)));
  ASSERT_FALSE(d.Set("ready", Value(false)));
  ASSERT_FALSE(d.Set("names", Value(ValueList{})));
  ASSERT_FALSE(d.Set("rows", Value(ValueList{ValueMap{{"name", ""}, {"size", 0}}})));
  ASSERT_FALSE(d.Set("comment", Value("")));
  // Takes a copy, because State() returns a temporary and the checks below look into the map
  // repeatedly.
  const ValueMap st = d.State().as_map();
  EXPECT_EQ(st.at("count"), Value(0));
  EXPECT_EQ(st.at("ready"), Value(false));
  EXPECT_EQ(st.at("names"), Value(ValueList{}));
  // The size is asserted first, as indexing an empty list below would be undefined.
  ASSERT_EQ(st.at("rows").as_list().size(), 1u);
  EXPECT_EQ(st.at("rows").as_list()[0].as_map().at("name"), Value(""));
  EXPECT_EQ(st.at("rows").as_list()[0].as_map().at("size"), Value(0));
  EXPECT_TRUE(st.at("comment").is_null());
  // An empty list of blocks is an answer too.
  ResourceData none(&m, Value::Null(), config);
  none.SetId("y");
  ASSERT_FALSE(none.Set("rows", Value(ValueList{})));
  // With no rows written, the result is an empty list rather than null, so a reader can tell "none
  // found" from "not read".
  EXPECT_EQ(none.State().as_map().at("rows"), Value(ValueList{}));
}

TEST(ResourceDataComputedTest, ImportedStateKeepsReadZeroValuesOfDefaultedAttributes) {
  // An import reads into an empty prior state. An attribute with a default is never null in a
  // plan, so the false read is kept; one without a default stays null as the user left it.
  SchemaMap m;
  // The default matters, not the value: false and "" are both zero values written over null, yet
  // false is kept here and "" for note is dropped back to null. Otherwise the next plan would
  // compare a null with the default and show a change after the import.
  m["backup"] = {.type = Kind::Bool, .optional = true, .default_value = Value(false)};
  m["note"] = {.type = Kind::String, .optional = true};
  m = WithImplicitId(m);
  // The id comes with the prior state, so State() yields an object without a SetId call. The
  // planned value is null, as there is no plan during an import.
  ResourceData d(&m, ConformObject(m, Value(ValueMap{{"id", "x"}})), Value::Null());
  ASSERT_FALSE(d.Set("backup", Value(false)));
  ASSERT_FALSE(d.Set("note", Value("")));
  const ValueMap st = d.State().as_map();
  EXPECT_EQ(st.at("backup"), Value(false));
  EXPECT_TRUE(st.at("note").is_null());
}

TEST(ValueTest, NumbersCompareNumericallyAndTemporariesAreSafe) {
  // Equality ignores whether a number is held as Int or Float, also inside lists, but does not
  // cross over to text: 1 and "1" differ.
  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_NE(Value(1), Value(1.5));
  EXPECT_NE(Value(1), Value("1"));
  EXPECT_EQ(Value(ValueList{Value(2)}), Value(ValueList{Value(2.0)}));
  // The search goes into nested values, and null is a known value, so a map holding just null
  // contains no unknown.
  EXPECT_TRUE(Value(ValueMap{{"a", Value::Unknown()}}).contains_unknown());
  EXPECT_FALSE(Value(ValueMap{{"a", Value::Null()}}).contains_unknown());
  auto make = [] { return Value(ValueList{Value("a"), Value("b")}); };
  std::string joined;
  // Before C++23 the temporary from make() is destroyed before the loop body runs. as_list() on a
  // temporary must therefore hand over the list itself, since a reference into it would dangle.
  for (const auto& e : make().as_list()) joined += e.as_string();
  EXPECT_EQ(joined, "ab");
}

}  // namespace
}  // namespace plugin
