// Region checks: the nearest region offered for slips of the keyboard, and none for far ones.
#include "korvaneombrix/common/region_check.h"

#include <gtest/gtest.h>

namespace korvaneombrix {
namespace {

using plugin::Value;

// An empty `want` means that no region is near enough to suggest. The options change only the
// spelling of the answer: with "network_peering" it is lower case with hyphens, otherwise upper
// case with underscores. The 200-character row holds that overlong input gets no suggestion
// either.
TEST(RegionCheck, NearestRegion) {
  const std::string peer = "network_peering";
  const struct {
    std::string in;
    std::vector<std::string> opts;
    std::string want;
  } cases[] = {
      {"US_EAST_11", {}, "US_EAST_1"},  // one too many
      {"us-eats-1", {}, "US_EAST_1"},   // neighbours swapped
      {"us-esat-1", {}, "US_EAST_1"},
      {"us-easst-1", {peer}, "us-east-1"},  // in the attribute's own form
      {"us-east1", {}, "US_EAST_1"},
      {"eu-west-7", {}, "EU_WEST_1"},  // ties: the table's first row
      {"europe-west-5", {}, "EUROPE_WEST_2"},
      {"mars-north-1", {}, ""},
      {"westeurope", {}, ""},
      {"x", {}, ""},
      {"", {}, ""},
      {std::string(200, 'A'), {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestRegion(c.in, c.opts), c.want) << c.in;
}

TEST(RegionCheck, MessagesAndValidator) {
  // Letter case and the choice of hyphen or underscore do not matter for a known region, so this
  // mixed form passes.
  EXPECT_FALSE(CheckRegion("region", Value("Us-East-1")));
  EXPECT_EQ(CheckRegion("provider_region_name", Value("US_EAST_11")).message(),
            "`provider_region_name` = \"US_EAST_11\" is not a region the service knows; did you "
            "mean \"US_EAST_1\"?");
  // Nothing is near "moon", so the message falls back to an example of the written form. With the
  // peering option it shows the hyphenated form alone; without it, as in the next check, it shows
  // both.
  EXPECT_EQ(CheckRegion("accepter_region_name", Value("moon"), {"network_peering"}).message(),
            "`accepter_region_name` = \"moon\" is not a region the service knows (regions are "
            "written like \"us-east-1\")");
  // A null value is refused here and printed as "", whereas the validator below lets null pass.
  EXPECT_EQ(CheckRegion("region", Value()).message(),
            "`region` = \"\" is not a region the service knows (regions are written like "
            "\"US_EAST_1\" or \"us-east-1\")");

  auto validate = ValidateRegion("replication_specs.regions_config.region_name");
  // Null, unknown and empty values give no error from the validator, so only text that is present
  // and known is judged.
  for (const Value& passes : {Value(), Value::Unknown(), Value(""), Value("eu-west-1")})
    EXPECT_TRUE(validate(passes, "region_name").errors.empty()) << passes.as_string();
  // The message names the full path given to ValidateRegion, not the short name passed with the
  // call.
  auto bad = validate(Value("eu-wset-1"), "region_name");
  ASSERT_EQ(bad.errors.size(), 1u);
  EXPECT_EQ(bad.errors[0].message(),
            "`replication_specs.regions_config.region_name` = \"eu-wset-1\" is not a region the "
            "service knows; did you mean \"EU_WEST_1\"?");
  // A value that is not a string is answered with one error.
  EXPECT_EQ(validate(Value(3), "region_name").errors.size(), 1u);
}

}  // namespace
}  // namespace korvaneombrix
