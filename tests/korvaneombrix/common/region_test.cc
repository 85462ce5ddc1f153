// Region names: normalisation, the peering form and the cast failures.
#include "korvaneombrix/common/region.h"

#include <gtest/gtest.h>

namespace korvaneombrix {
namespace {

using plugin::Value;

TEST(Region, Cases) {
  // Each row fills either `want` or `err` and leaves the other empty.
  struct Case {
    Value in;
    std::vector<std::string> opts;
    std::string want;
    std::string err;
  };
  const std::string peer = "network_peering";
  // Only the first option counts, and its case does not: {"NETWORK_PEERING", "ignored"} selects
  // the peering form, while {"other", "network_peering"} does not. In the row with the embedded
  // zero byte the length 10 is given explicitly, nine characters plus the zero, because a plain
  // literal would end before it. The error texts show such bytes escaped.
  const std::vector<Case> cases = {
      {"us-east-1", {}, "US_EAST_1", ""},
      {"US_EAST_1", {}, "US_EAST_1", ""},
      {"Us-East-1", {}, "US_EAST_1", ""},
      {"us-east-1", {peer}, "us-east-1", ""},
      {"US_EAST_1", {peer}, "us-east-1", ""},
      {"Us-East-1", {"NETWORK_PEERING", "ignored"}, "us-east-1", ""},
      {"us-east-1", {"other", peer}, "US_EAST_1", ""},
      {"europe-west-6", {}, "EUROPE_WEST_6", ""},
      {"us_west_2", {}, "US_WEST_2", ""},
      {"westeurope", {}, "", R"(unable to cast "westeurope" of type string to string)"},
      {"", {}, "", R"(unable to cast "" of type string to string)"},
      {Value(), {}, "", "unable to cast <nil> of type <nil> to string"},
      {"US_EAST_1\"x", {}, "", R"(unable to cast "US_EAST_1\"x" of type string to string)"},
      {std::string("US_EAST_1\0", 10),
       {},
       "",
       R"(unable to cast "US_EAST_1\x00" of type string to string)"},
      {"eu\a\xff", {}, "", R"(unable to cast "eu\a\xff" of type string to string)"},
      {Value(5), {}, "", "unable to cast 5 of type int to string"},
      {Value(true), {}, "", "unable to cast true of type bool to string"},
  };
  for (const auto& c : cases) {
    // Both halves of the result are compared in every row, so a failed cast must leave the value
    // empty and a successful one must leave no message.
    auto r = ValRegion(c.in, c.opts);
    EXPECT_EQ(r.value, c.want) << c.in.as_string();
    EXPECT_EQ(r.err.message(), c.err) << c.in.as_string();
  }
}

}  // namespace
}  // namespace korvaneombrix
