// Composite identifiers: round trips, the documented encoding and faulty input.
#include "korvaneombrix/common/state_id.h"

#include <gtest/gtest.h>

namespace korvaneombrix {
namespace {

TEST(StateID, RoundTripsAnyValues) {
  const std::vector<StateIDValues> cases = {
      {},
      {{"project_id", "p1"}, {"entries", "10.0.0.0/16,10.1.0.0/24"}},
      {{"project_id", "5f-a:b"}, {"username", "app-reader:x/y"}},
      {{"cluster_id", ""}, {"project_id", "p"}, {"cluster_name", "a-b-c"}},
      {{"k", std::string("\0\xff\x01", 3)}, {"ipv6", "2001:db8::/32"}},
  };
  for (const auto& m : cases) {
    EXPECT_EQ(DecodeStateID(EncodeStateID(m)), m) << EncodeStateID(m);
  }
}

TEST(StateID, EncodesBase64PiecesInAnyOrder) {
  std::string id = EncodeStateID({{"project_id", "p1"}, {"entries", "10.0.0.0/16"}});
  const std::string a = "cHJvamVjdF9pZA==:cDE=", b = "ZW50cmllcw==:MTAuMC4wLjAvMTY=";
  EXPECT_TRUE(id == a + "-" + b || id == b + "-" + a) << id;
  StateIDValues want = {{"project_id", "p1"}, {"entries", "10.0.0.0/16"}};
  EXPECT_EQ(DecodeStateID(b + "-" + a), want);
  EXPECT_EQ(DecodeStateID(a + "-" + b), want);
}

TEST(StateID, FaultyInputDecodesPartially) {
  // Missing names read as "", pieces without ":" and the empty text give nothing.
  EXPECT_TRUE(DecodeStateID("").empty());
  EXPECT_TRUE(DecodeStateID("cHJvamVjdF9pZA==").empty());
  EXPECT_EQ(DecodeStateID("cHJvamVjdF9pZA==:cDE=")["username"], "");
  // "cDEy" decodes to "p12"; the group after it is broken, so only "p12" survives.
  testing::internal::CaptureStderr();
  StateIDValues got = DecodeStateID("cHJvamVjdF9pZA==:cDEy*A==");
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(got["project_id"], "p12");
  EXPECT_NE(log.find("[WARN] error decoding state ID: "), std::string::npos) << log;
  // Data after a padded group and a short group are faults too; the complete
  // groups in front of them survive.
  struct Case {
    std::string id, want, at;
  };
  const std::vector<Case> cases = {
      {"bg==:cA==cDE=", "p", "byte 4"},
      {"bg==:cDEyc", "p12", "byte 4"},
      {"bg==:cDEyc*==", "p12", "byte 5"},
      {"bg==:cD=y", "", "byte 2"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(DecodeStateID(c.id)["n"], c.want) << c.id;
    std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_NE(warned.find("illegal base64 data at input " + c.at), std::string::npos)
        << c.id << ": " << warned;
  }
  // A later piece with the same name replaces an earlier one.
  EXPECT_EQ(DecodeStateID("bg==:YQ==-bg==:Yg==")["n"], "b");
}

}  // namespace
}  // namespace korvaneombrix
