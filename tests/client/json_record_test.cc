// Whole numbers from the service decode into the member exactly or fail; never wrapped.
#include "client/korvaneombrix/json_record.h"

#include <gtest/gtest.h>

#include "client/korvaneombrix/projects.h"

namespace korvaneombrix {
namespace {

// One 32-bit and one 64-bit member, so that both ranges can be tested at their edges.
struct Narrow {
  int32_t small = 0;
  int64_t big = 0;
};

}  // namespace

// A specialisation must stand in the template's own namespace, which is why the unnamed namespace
// is closed around it. It must also come before the first use of FromJson() on this type.
template <>
struct JsonRecord<Narrow> {
  // Appears in the decode errors, as in "Narrow.small".
  static constexpr const char* name = "Narrow";
  static constexpr auto fields = std::make_tuple(Field{"small", &Narrow::small, kOmitEmpty},
                                                 Field{"big", &Narrow::big, kOmitEmpty});
};

namespace {

TEST(JsonNumbersTest, WholeNumbersInRangeDecodeAndOthersAreErrors) {
  struct Case {
    const char* json;
    int32_t small;
    int64_t big;
    const char* error;  // "" when the decode succeeds
  };
  // The failing values sit just past a limit or would wrap: 4294967297 is 2^32 + 1 and would
  // become 1 in 32 bits. A fraction or exponent form is accepted when its value is whole, as 3.0
  // is.
  const Case cases[] = {
      {R"({"small": 2147483647, "big": 9223372036854775807})", INT32_MAX, INT64_MAX, ""},
      {R"({"small": -2147483648, "big": -9223372036854775808})", INT32_MIN, INT64_MIN, ""},
      {R"({"small": 3.0, "big": 1e12})", 3, 1000000000000, ""},
      {R"({"small": 4294967297})", 0, 0,
       "json: cannot unmarshal number 4294967297 into field Narrow.small of type int"},
      {R"({"small": 2147483648})", 0, 0, "Narrow.small"},
      {R"({"small": 1e12})", 0, 0, "Narrow.small"},
      {R"({"small": -2147483649})", 0, 0, "Narrow.small"},
      {R"({"big": 9223372036854775808})", 0, 0,
       "json: cannot unmarshal number 9223372036854775808 into field Narrow.big of type int64"},
      {R"({"big": 18446744073709551615})", 0, 0, "Narrow.big"},
      {R"({"big": 9.223372036854775807e18})", 0, 0, "Narrow.big"},  // rounds to 2^63
      {R"({"big": 1e30})", 0, 0, "Narrow.big"},
      {R"({"big": -1e30})", 0, 0, "Narrow.big"},
      {R"({"big": 1.5})", 0, 0, "Narrow.big"},
      {R"({"big": "7"})", 0, 0, "json: cannot unmarshal string into field Narrow.big of type int"},
  };
  for (const auto& c : cases) {
    // A new record for each case, so nothing carries over from the one before.
    Narrow n;
    base::Error err = FromJson(nlohmann::json::parse(c.json), n);
    if (std::string(c.error).empty()) {
      EXPECT_FALSE(err) << c.json << ": " << err.message();
      EXPECT_EQ(n.small, c.small) << c.json;
      EXPECT_EQ(n.big, c.big) << c.json;
    } else {
      ASSERT_TRUE(err) << c.json;
      // Matches a part of the message, so the short entries check just the field named.
      EXPECT_NE(err.message().find(c.error), std::string::npos) << err.message();
    }
  }
}

// 4294967297 would wrap to 1 in 32 bits. 9007199254740993 is 2^53 + 1, which a double cannot hold,
// so it also shows that the count does not pass through one.
TEST(JsonNumbersTest, CountsOfTheServiceAreSixtyFourBit) {
  Project p;
  ASSERT_FALSE(FromJson(nlohmann::json::parse(R"({"clusterCount": 4294967297})"), p));
  EXPECT_EQ(p.cluster_count, 4294967297);
  Projects all;
  ASSERT_FALSE(FromJson(nlohmann::json::parse(R"({"totalCount": 9007199254740993})"), all));
  EXPECT_EQ(all.total_count, 9007199254740993);
}

}  // namespace
}  // namespace korvaneombrix
