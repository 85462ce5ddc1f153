// The temporary database user's arguments: ttl bounds, username prefixes, the random parts of
// a login and the expiry date's form.
#include <gtest/gtest.h>

#include <set>

#include "korvaneombrix/ephemeral/temporary_user_args.h"
#include "korvaneombrix/provider.h"
#include "plugin/ephemeral.h"

namespace korvaneombrix {
namespace {

// Checks the helpers behind a temporary user one by one, without a server: parsing the lifetime,
// checking the prefix, drawing random text and formatting the expiry. Accepted and refused inputs
// sit in tables placed right at the limits, and a refusal is checked by its wording as well as by
// its presence. The last test reads the registered schema for the defaults and for the flags on
// the results.
TEST(TemporaryUserTtlTest, AcceptsOneMinuteToOneWeekInclusive) {
  // The limit applies to the sum of the parts: "167h60m" is 601200 + 3600 = 604800 seconds,
  // exactly one week. Fractions work too, so "1.5h" equals "1h30m" at 5400.
  const std::pair<const char*, long> good[] = {
      {"1m", 60},      {"60s", 60},    {"30m", 1800},    {"2h", 7200},
      {"1h30m", 5400}, {"1.5h", 5400}, {"168h", 604800}, {"167h60m", 604800},
  };
  for (const auto& [text, secs] : good) {
    auto r = ParseUserTtl(text);
    ASSERT_FALSE(r.err) << text << ": " << r.err.message();
    EXPECT_EQ(r.value.count(), secs) << text;
  }
}

TEST(TemporaryUserTtlTest, RefusesEverythingElseNamingTtlAndTheValue) {
  // Text that parses but misses the limits is told apart from text that doesn't parse. "59s" and
  // "168h1s" are one second outside; "8d" fails on its unit, and "-1h" counts as no duration at
  // all.
  const std::pair<const char*, const char*> bad[] = {
      {"0s", "is out of range"},   {"59s", "is out of range"},   {"168h1s", "is out of range"},
      {"169h", "is out of range"}, {"8d", "is not a duration"},  {"soon", "is not a duration"},
      {"", "is not a duration"},   {"-1h", "is not a duration"}, {"1 h", "is not a duration"},
      {"90", "is not a duration"},
  };
  for (const auto& [text, why] : bad) {
    auto r = ParseUserTtl(text);
    ASSERT_TRUE(r.err) << text;
    const std::string& m = r.err.message();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(m.rfind("`ttl` = \"" + std::string(text) + "\" " + why, 0), 0u) << m;
    // Both limits have to be in the message, whichever one was missed.
    EXPECT_NE(m.find("1m"), std::string::npos) << m;
    EXPECT_NE(m.find("168h"), std::string::npos) << m;
  }
}

TEST(TemporaryUserPrefixTest, KeepsToCharactersEveryPathAndLoginTakes) {
  // The last prefix is exactly 32 characters long, the longest accepted; the table below refuses
  // 33.
  for (const char* ok : {"tmp-", "ci_run.", "a", "Migr8-", "x234567890123456789012345678901-"})
    EXPECT_FALSE(CheckUserPrefix(ok)) << ok;
  // The first character has a stricter rule than the rest: "-tmp" and "1tmp" fail, while "tmp-"
  // and "Migr8-" pass. Letters mean ASCII letters, so the two-byte accented one is refused.
  const std::pair<std::string, const char*> bad[] = {
      {"", "must begin with a letter"},
      {"-tmp", "must begin with a letter"},
      {"1tmp", "must begin with a letter"},
      {"tmp/", "may hold only letters, digits"},
      {"tmp user", "may hold only letters, digits"},
      {"tmp@", "may hold only letters, digits"},
      {"tmp%2F", "may hold only letters, digits"},
      {"tmp\xc3\xa9", "may hold only letters, digits"},
      {std::string(33, 'a'), "is longer than 32 characters"},
  };
  for (const auto& [prefix, why] : bad) {
    base::Error e = CheckUserPrefix(prefix);
    ASSERT_TRUE(e) << prefix;
    EXPECT_EQ(e.message().rfind("`username_prefix` = ", 0), 0u) << e.message();
    EXPECT_NE(e.message().find(why), std::string::npos) << e.message();
  }
}

TEST(TemporaryUserRandomTest, DrawsOnlyFromTheAlphabetAndDiffersEachTime) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::set<std::string> seen;
  std::set<char> used;
  for (int i = 0; i < 50; ++i) {
    auto r = RandomText(kUserPasswordLength, alphabet);
    ASSERT_FALSE(r.err) << r.err.message();
    // Pins the password length constant to 32, which gives the 50 × 32 = 1600 draws counted below.
    ASSERT_EQ(r.value.size(), 32u);
    for (char c : r.value) {
      ASSERT_NE(alphabet.find(c), std::string::npos) << r.value;
      used.insert(c);
    }
    seen.insert(r.value);
  }
  // A set drops duplicates, so 50 entries mean that no text came up twice.
  EXPECT_EQ(seen.size(), 50u);
  // 1600 draws miss one of 62 characters with a chance far below one in a billion.
  EXPECT_EQ(used.size(), alphabet.size());
}

TEST(TemporaryUserDateTest, IsRfc3339InUtcToTheSecond) {
  using std::chrono::system_clock;
  // The 999 milliseconds must be cut off; rounding would give 00:00:01.
  const auto t =
      system_clock::time_point(std::chrono::seconds(1767225600)) + std::chrono::milliseconds(999);
  EXPECT_EQ(Rfc3339Utc(t), "2026-01-01T00:00:00Z");
  EXPECT_EQ(Rfc3339Utc(t + std::chrono::hours(168)), "2026-01-08T00:00:00Z");
}

TEST(TemporaryUserSchemaTest, ArgumentsDefaultsAndSensitiveResult) {
  auto p = Provider();
  ASSERT_EQ(p->ephemeral_resources.count("korvaneombrix_temporary_database_user"), 1u);
  const plugin::SchemaMap& m =
      p->ephemeral_resources.at("korvaneombrix_temporary_database_user")->schema;
  EXPECT_TRUE(m.at("project_id").required);
  EXPECT_EQ(*m.at("database_name").default_value, plugin::Value("admin"));
  EXPECT_EQ(*m.at("username_prefix").default_value, plugin::Value("tmp-"));
  EXPECT_EQ(*m.at("ttl").default_value, plugin::Value("1h"));
  EXPECT_EQ(m.at("roles").nesting, plugin::Nesting::kBlock);
  // Computed and not optional means that a configuration cannot set these. Only the password is
  // hidden; the name and expiry stay readable.
  for (const char* out : {"username", "password", "expires_at"}) {
    EXPECT_TRUE(m.at(out).computed) << out;
    EXPECT_FALSE(m.at(out).optional) << out;
    EXPECT_EQ(m.at(out).sensitive, std::string(out) == "password") << out;
  }
  EXPECT_TRUE(plugin::SchemaFaults(m).empty());
}

}  // namespace
}  // namespace korvaneombrix
