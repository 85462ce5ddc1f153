// msgpack and JSON codecs against the host's wire vectors and malformed input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/json_codec.h"
#include "plugin/msgpack_codec.h"
#include "plugin/type.h"

namespace plugin {
namespace {

// Drives the msgpack and JSON codecs in both directions, with a Type telling the codec how to read
// or write each Value. Wire vectors are written as lists of ints, turned into byte strings here
// and compared with the decoded Value or the encoded bytes. Composite values make a round trip,
// and damaged input has to come back as an error result. The tests share only these small builders
// and keep no state, so they can run in any order.
std::string Bytes(std::vector<int> b) {
  std::string s;
  // The tables hold ints because a brace list of char would reject 0xc0 as narrowing; the cast
  // keeps the low eight bits.
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

Type Str() { return Type::Prim(Type::K::String); }
Type Num() { return Type::Prim(Type::K::Number); }

// The type is part of the input: a3 30 2e 31 is the text "0.1", but read as a Number it must
// become 0.1.
struct DecodeCase {
  const char* name;
  std::vector<int> bytes;
  Type type;
  Value want;
};

// Extension type 12 carries an unknown with refinements, which the decoder drops. In c7 07 0c the
// payload is seven bytes long, 82 01 c2 02 a2 61 62, and the result is still a plain unknown. A
// dynamic value is a two-element array: the type as JSON in a binary field, here the eight bytes
// of "string" with its quotes, then the value itself.
TEST(MsgpackCodec, DecodesHostVectors) {
  const std::vector<DecodeCase> cases = {
      {"null", {0xc0}, Str(), Value::Null()},
      {"plain unknown", {0xd4, 0x00, 0x00}, Str(), Value::Unknown()},
      {"refined unknown prefix",
       {0xc7, 0x07, 0x0c, 0x82, 0x01, 0xc2, 0x02, 0xa2, 0x61, 0x62},
       Str(),
       Value::Unknown()},
      {"refined unknown not null", {0xc7, 0x03, 0x0c, 0x81, 0x01, 0xc2}, Num(), Value::Unknown()},
      {"refined unknown fixext2", {0xd5, 0x0c, 0x81, 0x01}, Num(), Value::Unknown()},
      {"empty ext8 any type", {0xc7, 0x00, 0x05}, Str(), Value::Unknown()},
      {"0.1 as decimal text", {0xa3, 0x30, 0x2e, 0x31}, Num(), Value(0.1)},
      {"1.5 float64", {0xcb, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0}, Num(), Value(1.5)},
      {"1.5 float32", {0xca, 0x3f, 0xc0, 0, 0}, Num(), Value(1.5)},
      {"fixint", {0x07}, Num(), Value(7)},
      {"negative fixint", {0xff}, Num(), Value(-1)},
      {"uint16", {0xcd, 0x12, 0x34}, Num(), Value(0x1234)},
      {"int64", {0xd3, 0x80, 0, 0, 0, 0, 0, 0, 0}, Num(), Value(INT64_MIN)},
      {"uint64 beyond int64",
       {0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       Num(),
       Value(18446744073709551615.0)},
      {"big integer text", {0xa2, 0x34, 0x32}, Num(), Value(42)},
      {"dynamic string",
       {0x92, 0xc4, 0x08, 0x22, 0x73, 0x74, 0x72, 0x69, 0x6e, 0x67, 0x22, 0xa1, 0x78},
       Type::Prim(Type::K::Dynamic),
       Value("x")},
  };
  for (const auto& c : cases) {
    auto r = MsgpackDecode(Bytes(c.bytes), c.type);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.err.message();
    // The kind is compared on its own, so the result does not hang on how == treats an integer and
    // a double: the text "42" must give the same kind as Value(42).
    EXPECT_EQ(r.value.kind(), c.want.kind()) << c.name;
    EXPECT_EQ(r.value, c.want) << c.name;
  }
}

// Decoding accepts several forms of one number, but encoding has one expected form for each value
// here. A whole double shrinks to an integer, 3.0 to the single byte 03, while 1.5 needs the
// nine-byte float64.
TEST(MsgpackCodec, EncodesHostVectors) {
  struct Case {
    Value v;
    Type t;
    std::vector<int> want;
  };
  const std::vector<Case> cases = {
      {Value::Null(), Str(), {0xc0}},
      {Value::Unknown(), Str(), {0xd4, 0x00, 0x00}},
      {Value(1.5), Num(), {0xcb, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0}},
      {Value(7), Num(), {0x07}},
      {Value(3.0), Num(), {0x03}},
      {Value("x"),
       Type::Prim(Type::K::Dynamic),
       {0x92, 0xc4, 0x08, 0x22, 0x73, 0x74, 0x72, 0x69, 0x6e, 0x67, 0x22, 0xa1, 0x78}},
  };
  for (const auto& c : cases) {
    auto r = MsgpackEncode(c.v, c.t);
    ASSERT_TRUE(r.ok()) << r.err.message();
    EXPECT_EQ(r.value, Bytes(c.want));
  }
}

TEST(MsgpackCodec, ObjectsNeedExactKeySetAndRoundTrip) {
  Type obj = Type::Object({{"a", Str()}, {"b", Type::Collection(Type::K::List, Num())}});
  // The list mixes a whole number and a fraction, so its elements travel in different wire forms
  // under one element type.
  Value v(ValueMap{{"a", Value("hi")}, {"b", Value(ValueList{Value(1), Value(0.25)})}});
  auto enc = MsgpackEncode(v, obj);
  ASSERT_TRUE(enc.ok());
  auto dec = MsgpackDecode(enc.value, obj);
  ASSERT_TRUE(dec.ok()) << dec.err.message();
  EXPECT_EQ(dec.value, v);

  // A missing attribute is written as nil, so the key set stays exact.
  auto partial = MsgpackEncode(Value(ValueMap{{"a", Value("hi")}}), obj);
  ASSERT_TRUE(partial.ok());
  auto back = MsgpackDecode(partial.value, obj);
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(back.value.as_map().at("b").is_null());

  // {"a": nil} lacks "b"; {"a":nil,"b":nil,"c":nil} has an extra key.
  EXPECT_FALSE(MsgpackDecode(Bytes({0x81, 0xa1, 'a', 0xc0}), obj).ok());
  EXPECT_FALSE(
      MsgpackDecode(Bytes({0x83, 0xa1, 'a', 0xc0, 0xa1, 'b', 0xc0, 0xa1, 'c', 0xc0}), obj).ok());
}

TEST(MsgpackCodec, NullListOfObjectsRoundTripsAsNil) {
  // A list-of-object attribute left out of the configuration is nil, not an empty list.
  Type role = Type::Object({{"role_name", Str()}, {"collection_name", Str()}});
  Type obj = Type::Object({{"roles", Type::Collection(Type::K::List, role)}});
  // A one-entry map (81), a five-byte key (a5) and nil (c0).
  const std::string wire = Bytes({0x81, 0xa5, 'r', 'o', 'l', 'e', 's', 0xc0});
  auto dec = MsgpackDecode(wire, obj);
  ASSERT_TRUE(dec.ok()) << dec.err.message();
  EXPECT_TRUE(dec.value.as_map().at("roles").is_null());
  auto enc = MsgpackEncode(dec.value, obj);
  ASSERT_TRUE(enc.ok());
  // Comparing bytes catches a null list written as an empty array, which would end in 90 instead
  // of c0.
  EXPECT_EQ(enc.value, wire);
  // Stored JSON: a null attribute and a block-style list read the same way as msgpack.
  auto json = JsonDecode(R"({"roles":[{"role_name":"read"}]})", obj);
  ASSERT_TRUE(json.ok());
  // The collection_name left out of the stored element comes back as null, so missing attributes
  // are filled in at nested levels too.
  EXPECT_EQ(json.value.as_map().at("roles"),
            Value(ValueList{
                Value(ValueMap{{"role_name", Value("read")}, {"collection_name", Value()}})}));
  EXPECT_TRUE(JsonDecode(R"({"roles":null})", obj).value.as_map().at("roles").is_null());
}

TEST(MsgpackCodec, MalformedInputIsAnError) {
  Type obj = Type::Object({{"a", Str()}});
  const std::vector<std::vector<int>> bad = {
      {0xdd, 0xff, 0xff, 0xff, 0xff},  // array32 claiming 4G elements
      {0x81, 0xa1},                    // truncated
      {0x81, 0xa1, 'a', 0xc0, 0xc0},   // trailing bytes
      {0x81, 0x01, 0xc0},              // integer key
      {0x81, 0xa1, 'a', 0x05},         // number where a string belongs
      {0xc7, 0x02, 0x05, 0x01, 0x02},  // 2-byte extension of a type other than 12
      {0xc1},                          // never-used byte
  };
  for (const auto& b : bad) EXPECT_FALSE(MsgpackDecode(Bytes(b), obj).ok());
  // Text is accepted for a number only if it parses as one: "0.1" decodes in the vectors above,
  // "abc" does not.
  EXPECT_FALSE(MsgpackDecode(Bytes({0xa3, 'a', 'b', 'c'}), Num()).ok());
}

// Garbled host input of every kind: each truncation, single-byte changes at
// every position, and nesting far deeper than any schema: errors, never a crash.
TEST(MsgpackCodec, GarbledAndTruncatedInputNeverCrashes) {
  using K = Type::K;
  Type elem = Type::Object({{"k", Str()}, {"n", Num()}});
  // One attribute for each shape the codec handles, so that the damage below lands in scalars,
  // collections, nested objects and a dynamic value.
  Type obj = Type::Object({{"s", Str()},
                           {"b", Type::Prim(K::Bool)},
                           {"l", Type::Collection(K::List, Num())},
                           {"set", Type::Collection(K::Set, Str())},
                           {"m", Type::Collection(K::Map, Str())},
                           {"blocks", Type::Collection(K::List, elem)},
                           {"dyn", Type::Prim(K::Dynamic)}});
  // 1 << 40 does not fit in 32 bits, which brings a 64-bit integer form into the message.
  Value v(
      ValueMap{{"s", Value("text")},
               {"b", Value(true)},
               {"l", Value(ValueList{Value(1), Value(2.5), Value(int64_t{1} << 40)})},
               {"set", Value(ValueList{Value("a"), Value("b")})},
               {"m", Value(ValueMap{{"x", Value("1")}})},
               {"blocks", Value(ValueList{Value(ValueMap{{"k", Value("v")}, {"n", Value(-3)}})})},
               {"dyn", Value(ValueList{Value("d"), Value(7)})}});
  auto enc = MsgpackEncode(v, obj);
  ASSERT_TRUE(enc.ok()) << enc.err.message();
  const std::string good = enc.value;
  // The undamaged message must decode, or the failures expected below would prove nothing.
  ASSERT_TRUE(MsgpackDecode(good, obj).ok());

  for (size_t n = 1; n < good.size(); ++n)
    EXPECT_FALSE(MsgpackDecode(good.substr(0, n), obj).ok()) << "prefix " << n;
  for (size_t i = 0; i < good.size(); ++i) {
    // The masks flip a low bit, a middle bit, the top bit or the whole byte. A one-byte string
    // header a1 becomes a0 (empty string), b1 (17 bytes), 21 (the number 33) or 5e (the number
    // 94).
    for (int mask : {0x01, 0x10, 0x80, 0xff}) {
      std::string bad = good;
      bad[i] = static_cast<char>(bad[i] ^ mask);
      auto r = MsgpackDecode(bad, obj);
      // A changed byte inside a text can leave a valid message with another value, so success is
      // allowed; the value must then still fit the type and encode again.
      if (r.ok()) {
        EXPECT_TRUE(MsgpackEncode(r.value, obj).ok()) << "byte " << i;
      }
    }
  }

  const Type deep_list = Type::Collection(K::List, Type::Collection(K::List, Num()));
  // Each 0x91 opens a one-element array, while the type allows two levels, so the third array
  // stands where a number belongs.
  EXPECT_FALSE(MsgpackDecode(std::string(100000, '\x91'), deep_list).ok());
  // A dynamic value whose type is a list nested 200000 levels deep.
  std::string type_json;
  for (int i = 0; i < 200000; ++i) type_json += "[\"list\",";
  type_json += "\"string\"" + std::string(200000, ']');
  std::string dyn = Bytes({0x92, 0xc6});  // [bin32 type, nil]
  // The bin32 length goes high byte first. The type text has 200000 * 8 + 8 + 200000 = 1800008
  // bytes, sent as 00 1b 77 48.
  for (int shift : {24, 16, 8, 0}) dyn.push_back(static_cast<char>(type_json.size() >> shift));
  dyn.append(type_json);
  dyn.push_back('\xc0');
  EXPECT_FALSE(MsgpackDecode(dyn, Type::Prim(K::Dynamic)).ok());
  EXPECT_FALSE(
      JsonDecode(R"({"value":null,"type":)" + type_json + "}", Type::Prim(K::Dynamic)).ok());
  // The brackets balance, so the text is well-formed JSON and the error has to come from its depth
  // or its type.
  EXPECT_FALSE(JsonDecode(std::string(100000, '[') + std::string(100000, ']'), deep_list).ok());

  const std::string json = R"({"s":"text","b":true,"l":[1,2.5],"set":["a"],"m":{"x":"1"},)"
                           R"("blocks":[{"k":"v","n":-3}],"dyn":{"value":"d","type":"string"}})";
  ASSERT_TRUE(JsonDecode(json, obj).ok());
  // Each proper prefix lacks at least the closing brace of the outer object, so none of them is
  // complete JSON.
  for (size_t n = 1; n < json.size(); ++n)
    EXPECT_FALSE(JsonDecode(json.substr(0, n), obj).ok()) << "prefix " << n;
}

TEST(JsonCodec, MissingIsNullExtraIsErrorUnlessDropped) {
  Type obj = Type::Object({{"a", Str()}, {"n", Num()}});
  auto r = JsonDecode(R"({"n": 12345678901234})", obj);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value.as_map().at("a").is_null());
  // The number is beyond 32 bits and must arrive as an exact integer.
  EXPECT_EQ(r.value.as_map().at("n"), Value(int64_t{12345678901234}));

  EXPECT_FALSE(JsonDecode(R"({"a":"x","old":1})", obj).ok());
  auto dropped = JsonDecode(R"({"a":"x","old":1})", obj, {.drop_unknown_attributes = true});
  ASSERT_TRUE(dropped.ok());
  // The two entries are "a" and the null filled in for "n"; "old" is gone.
  EXPECT_EQ(dropped.value.as_map().size(), 2u);

  EXPECT_FALSE(JsonDecode("{not json", obj).ok());
  EXPECT_FALSE(JsonDecode(R"({"a": 5})", obj).ok());
  auto dyn = JsonDecode(R"({"value":"x","type":"string"})", Type::Prim(Type::K::Dynamic));
  ASSERT_TRUE(dyn.ok());
  EXPECT_EQ(dyn.value, Value("x"));
}

TEST(TypeJson, RoundTripsAndRejectsGarbage) {
  auto t = TypeFromJson(
      nlohmann::json::parse(R"(["list",["object",{"a":"string","b":["set","number"]}]])"));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(TypeToJson(t.value).dump(),
            R"(["list",["object",{"a":"string","b":["set","number"]}]])");
  // A list without an element type and a misspelt primitive name are both valid JSON, so it is the
  // type parser that must refuse them.
  EXPECT_FALSE(TypeFromJson(nlohmann::json::parse(R"(["list"])")).ok());
  EXPECT_FALSE(TypeFromJson(nlohmann::json::parse(R"("strin")")).ok());
}

}  // namespace
}  // namespace plugin
