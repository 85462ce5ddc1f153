// Whole-number attributes refuse what int64 cannot hold instead of saturating it.
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/attr_value.h"
#include "plugin/grpc_provider.h"
#include "plugin/msgpack_codec.h"
#include "plugin/type.h"

namespace plugin {
namespace {

// IntRangeError answers with an empty string when the value fits, so each case compares only
// emptiness with ok and the text itself is checked once below.
TEST(IntRangeTest, WholeNumbersWithin64BitsPassOthersAreNamed) {
  const Schema count{.type = Kind::Int, .optional = true, .description = "A count."};
  struct Case {
    Value v;
    bool ok;
  };
  // The top of the range is where doubles go wrong: INT64_MAX has no exact double and rounds up to
  // 2^63, so the upper bound must exclude 9223372036854775808.0, while -2^63 is exact and still
  // fits. Text is read as a number too: "42" passes and 2^64 written as digits does not. Null and
  // unknown hold no number to refuse.
  const Case cases[] = {
      {Value(int64_t{INT64_MAX}), true},
      {Value(int64_t{INT64_MIN}), true},
      {Value(1e12), true},
      {Value(-9223372036854775808.0), true},
      {Value(9223372036854775808.0), false},  // 2^63
      {Value(1e30), false},
      {Value(-1e30), false},
      {Value(1.5), false},
      {Value(HUGE_VAL), false},
      {Value("18446744073709551616"), false},
      {Value("42"), true},
      {Value::Null(), true},
      {Value::Unknown(), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IntRangeError(count, c.v).empty(), c.ok) << IntRangeError(count, c.v);
  EXPECT_EQ(IntRangeError(count, Value(1e30)), "expected a whole number within 64 bits, got 1e+30");

  const Schema sizes{.type = Kind::List, .optional = true, .elem = Kind::Int, .description = "S."};
  // For lists and maps the element kind decides, and elements are checked one by one: the unknown
  // beside 1 passes, while a single 2.5 or 1e19 refuses the whole collection.
  EXPECT_EQ(IntRangeError(sizes, Value(ValueList{Value(1), Value::Unknown()})), "");
  EXPECT_NE(IntRangeError(sizes, Value(ValueList{Value(1), Value(2.5)})), "");
  const Schema limits{.type = Kind::Map, .optional = true, .elem = Kind::Int, .description = "L."};
  EXPECT_NE(IntRangeError(limits, Value(ValueMap{{"a", Value(1e19)}})), "");
  // The same 1e30 that Kind::Int refuses is fine here, since a Float attribute has no 64-bit
  // limit.
  const Schema ratio{.type = Kind::Float, .optional = true, .description = "A ratio."};
  EXPECT_EQ(IntRangeError(ratio, Value(1e30)), "");
}

TEST(NumberCodecTest, LargeAndFractionalNumbersRoundTripAsFloat64) {
  const Type number = Type::Prim(Type::K::Number);
  for (double d : {18446744073709551616.0, 9223372036854775808.0, -1e30, 1e300, 0.5, HUGE_VAL}) {
    auto packed = MsgpackEncode(Value(d), number);
    ASSERT_TRUE(packed.ok()) << d;
    // 0xcb is the msgpack marker for float 64. Without the cast, a signed char would hold -53 and
    // never equal 203.
    EXPECT_EQ(static_cast<unsigned char>(packed.value[0]), 0xcb) << d;
    auto back = MsgpackDecode(packed.value, number);
    ASSERT_TRUE(back.ok()) << d;
    EXPECT_EQ(back.value, Value(d)) << d;
  }
}

TEST(IntRangeTest, ValidationReportsTheAttribute) {
  auto r = std::make_shared<Resource>();
  r->schema["count"] = {.type = Kind::Int, .optional = true, .description = "A count."};
  auto p = std::make_shared<Provider>();
  p->resources["fx"] = r;
  GrpcProviderServer server(p);
  // The type has to include the implicit id, because the config encoded with it below carries an
  // "id" entry.
  const Type t = ImpliedType(WithImplicitId(r->schema), false);

  auto validate = [&](const Value& count) {
    tfplugin5::ValidateResourceTypeConfig::Request req;
    tfplugin5::ValidateResourceTypeConfig::Response resp;
    req.set_type_name("fx");
    req.mutable_config()->set_msgpack(
        MsgpackEncode(Value(ValueMap{{"id", Value::Null()}, {"count", count}}), t).value);
    server.ValidateResourceTypeConfig(nullptr, &req, &resp);
    return resp;
  };
  // 4294967297 is 2^32 + 1, so a path that narrowed to 32 bits would turn it into 1.
  EXPECT_EQ(validate(Value(int64_t{4294967297})).diagnostics_size(), 0);
  auto resp = validate(Value(1e30));
  // Stops the test here if the count is off, since diagnostics(0) must not be read from an empty
  // list.
  ASSERT_EQ(resp.diagnostics_size(), 1);
  EXPECT_EQ(resp.diagnostics(0).summary(), "Invalid value for count");
  EXPECT_EQ(resp.diagnostics(0).attribute().steps(0).attribute_name(), "count");
}

}  // namespace
}  // namespace plugin
