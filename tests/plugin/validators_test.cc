// Validators, the string set hash and unique identifiers.
#include "plugin/validators.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace plugin {
namespace {

// Pins the exact error texts of the validators, known values of HashString, and the layout and
// uniqueness of PrefixedUniqueId. The message table runs each value through this helper, which
// ends every message with a semicolon, so one comparison checks both the number and the wording of
// errors, and an empty string means the value was accepted. The identifier tests depend on a
// counter that successive calls share.
std::string Errors(const ValidateFunc& f, const Value& v) {
  std::string out;
  for (const Error& e : f(v, "attr").errors) out += e.message() + ";";
  return out;
}

TEST(ValidatorsTest, Messages) {
  const ValidateFunc in = StringInSlice({"A", "B", "C"}, false);
  const ValidateFunc in_ci = StringInSlice({"AWS", "GCP"}, true);
  const ValidateFunc nz = NoZeroValues();
  const ValidateFunc ip = SingleIP();
  // Each row holds a reference to its validator, so the validators are named locals that live as
  // long as the table.
  const struct {
    const ValidateFunc& f;
    Value v;
    std::string errors;
  } cases[] = {
      {in, "B", ""},
      {in, "b", "expected attr to be one of [A B C], got b;"},
      {in, "", "expected attr to be one of [A B C], got ;"},
      {in, 3, "expected type of attr to be string;"},
      {in_ci, "gcp", ""},
      {nz, "x", ""},
      {nz, "", "attr must not be empty;"},
      {nz, 0, "attr must not be zero;"},
      {nz, 0.0, "attr must not be zero;"},
      {nz, 7, ""},
      {nz, true, "expected type of attr to be string;"},
      {ip, "10.0.0.1", ""},
      {ip, "2001:db8::1", ""},
      {ip, "::ffff:10.1.2.3", ""},
      {ip, "10.0.0.0/24", "expected attr to contain a valid IP, got: 10.0.0.0/24;"},
      {ip, "256.1.1.1", "expected attr to contain a valid IP, got: 256.1.1.1;"},
      {ip, "", "expected attr to contain a valid IP, got: ;"},
      {ip, std::string("1.2.3.4\0x", 9),
       "expected attr to contain a valid IP, got: " + std::string("1.2.3.4\0x", 9) + ";"},
      {ip, 1, "expected type of attr to be string;"},
      {ip, Value::Unknown(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Errors(c.f, c.v), c.errors) << c.v.as_string();
}

TEST(HashStringTest, IsTheIeeeCrc32AsANonNegativeNumber) {
  EXPECT_EQ(HashString(""), 0);
  // This is the published check value of CRC-32 for these nine digits.
  EXPECT_EQ(HashString("123456789"), 0xCBF43926);
  EXPECT_EQ(HashString("10.0.0.1/32"), 2271073252);  // above 2^31: must stay positive
}

TEST(PrefixedUniqueIdTest, PrefixTimestampAndCounter) {
  const std::string a = PrefixedUniqueId("ostrell-");
  const std::string b = PrefixedUniqueId("ostrell-");
  // The prefix has 8 characters, the timestamp 18 decimal digits and the counter 8 hex digits, 34
  // in all; the counter starts at index 26.
  ASSERT_EQ(a.size(), 8 + 18 + 8u);
  EXPECT_EQ(a.substr(0, 8), "ostrell-");
  EXPECT_EQ(a.substr(8, 18).find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef", 26), std::string::npos);
  // The counter is compared as a hex number, since a text comparison could not express the carry
  // from 0f to 10.
  EXPECT_EQ(std::stoul(b.substr(26), nullptr, 16), std::stoul(a.substr(26), nullptr, 16) + 1);
}

TEST(PrefixedUniqueIdTest, NeverRepeatsAcrossThreads) {
  // Sized before any thread starts, so the references the threads capture stay valid; each thread
  // appends to its own vector and needs no lock.
  std::vector<std::vector<std::string>> made(8);
  std::vector<std::thread> threads;
  for (auto& v : made) {
    threads.emplace_back([&v] {
      for (int i = 0; i < 500; ++i) v.push_back(PrefixedUniqueId("p-"));
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  // The set drops duplicates, so a single repeated identifier leaves fewer than 4000 entries.
  for (const auto& v : made) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), 8 * 500u);
}

}  // namespace
}  // namespace plugin
