// The provider functions: connection_string's escaping and address checks, region's spellings
// per cloud; each error names the argument at fault.
#include <gtest/gtest.h>

#include "korvaneombrix/functions/functions.h"
#include "korvaneombrix/provider.h"

namespace korvaneombrix {
namespace {

using plugin::FunctionResult;
using plugin::Value;

FunctionResult Call(const std::shared_ptr<plugin::Function>& f, std::vector<Value> args) {
  return f->impl(args);
}

TEST(ConnectionStringTest, InsertsAnEscapedLoginAndKeepsTheRest) {
  struct Case {
    const char* address;
    const char* username;
    const char* password;
    const char* want;
  };
  const Case cases[] = {
      // Every reserved character (gen-delims and sub-delims), "%", a blank and UTF-8 bytes.
      {"korvane+srv://c0.example.net", "u", ":/?#[]@!$&'()*+,;=% é",
       "korvane+srv://u:%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%25%20%C3%A9@"
       "c0.example.net"},
      // The unreserved set stays as it is, in the username too.
      {"korvane://h", "Az09-._~", "Az09-._~", "korvane://Az09-._~:Az09-._~@h"},
      {"korvane://h", "ops@team", "", "korvane://ops%40team@h"},
      // Path, options and fragment stay; the scheme keeps its case.
      {"KORVANE+SRV://c0.example.net/admin?retryWrites=true&w=majority#x", "app", "p/w",
       "KORVANE+SRV://app:p%2Fw@c0.example.net/admin?retryWrites=true&w=majority#x"},
      {"korvane://c0.example.net?ssl=true", "app", "pw",
       "korvane://app:pw@c0.example.net?ssl=true"},
      // Several hosts with their ports, comma-separated.
      {"korvane://h0.example.net:27017,h1.example.net:27017,h2.example.net:27018/?replicaSet=rs0",
       "app", "pw",
       "korvane://app:pw@h0.example.net:27017,h1.example.net:27017,h2.example.net:27018/"
       "?replicaSet=rs0"},
      // An "@" after the authority is not user information.
      {"korvane://h/db?tag=a@b", "app", "pw", "korvane://app:pw@h/db?tag=a@b"},
  };
  auto f = ConnectionStringFunction();
  for (const Case& c : cases) {
    FunctionResult r = Call(f, {c.address, c.username, c.password});
    ASSERT_FALSE(r.err) << c.address << ": " << r.err.message();
    EXPECT_EQ(r.value.as_string(), c.want) << c.address;
  }
}

TEST(ConnectionStringTest, ErrorsNameTheirArgument) {
  struct Case {
    const char* address;
    const char* username;
    const char* error;
    int argument;
  };
  const Case cases[] = {
      {"c0.example.net", "app", "has no scheme", 0},
      {"", "app", "has no scheme", 0},
      {"1korvane://h", "app", "has no scheme", 0},
      {"korvane:/h", "app", "has no scheme", 0},
      {"korvane://old:pw@h", "app", "already holds user information", 0},
      {"korvane://old@h0:1,h1:2/db", "app", "already holds user information", 0},
      {"korvane:///db", "app", "names no host", 0},
      {"korvane://h", "", "username must not be empty", 1},
  };
  auto f = ConnectionStringFunction();
  for (const Case& c : cases) {
    FunctionResult r = Call(f, {c.address, c.username, "pw"});
    ASSERT_TRUE(r.err) << c.address;
    EXPECT_NE(r.err.message().find(c.error), std::string::npos) << r.err.message();
    EXPECT_EQ(r.argument, c.argument) << c.address;
  }
}

TEST(RegionFunctionTest, GivesTheServiceSpellingOfARegionOfThatCloud) {
  struct Case {
    const char* provider;
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"AWS", "US_EAST_1", "US_EAST_1"},
      {"AWS", "us-east-1", "US_EAST_1"},
      {"AWS", "us_east_1", "US_EAST_1"},
      {"aws", "eu-west-3", "EU_WEST_3"},
      {"AZURE", "europe-north", "EUROPE_NORTH"},
      {"AZURE", "AZURE_CHINA", "AZURE_CHINA"},
      {"AZURE", "uae_north", "UAE_NORTH"},
      {"GCP", "central-us", "CENTRAL_US"},
      {"GCP", "CENTRAL_US", "CENTRAL_US"},
      {"GCP", "europe-west-6", "EUROPE_WEST_6"},
      // One name in two clouds' parts of the table.
      {"AWS", "us-west-2", "US_WEST_2"},
      {"GCP", "us-west-2", "US_WEST_2"},
  };
  auto f = RegionFunction();
  for (const Case& c : cases) {
    FunctionResult r = Call(f, {c.provider, c.name});
    ASSERT_FALSE(r.err) << c.provider << " " << c.name << ": " << r.err.message();
    EXPECT_EQ(r.value.as_string(), c.want) << c.provider << " " << c.name;
  }
}

TEST(RegionFunctionTest, ErrorsNameTheirArgument) {
  struct Case {
    const char* provider;
    const char* name;
    const char* error;
    int argument;
  };
  const Case cases[] = {
      {"TENANT", "us-east-1", "provider_name \"TENANT\" is not a cloud with regions", 0},
      {"", "us-east-1", "use \"AWS\", \"AZURE\" or \"GCP\"", 0},
      {"AWS", "us-est-1",
       "`name` = \"us-est-1\" is not a region the service knows; did you mean \"US_EAST_1\"?", 1},
      {"AZURE", "westeurope", "`name` = \"westeurope\" is not a region the service knows", 1},
      {"AWS", "", "is not a region the service knows", 1},
      {"GCP", "us-east-1", "`name` = \"us-east-1\" is a region of AWS, not of GCP", 1},
      {"AWS", "central-us", "is a region of GCP, not of AWS", 1},
      {"GCP", "UK_SOUTH", "is a region of AZURE, not of GCP", 1},
  };
  auto f = RegionFunction();
  for (const Case& c : cases) {
    FunctionResult r = Call(f, {c.provider, c.name});
    ASSERT_TRUE(r.err) << c.provider << " " << c.name;
    EXPECT_NE(r.err.message().find(c.error), std::string::npos) << r.err.message();
    EXPECT_EQ(r.argument, c.argument) << c.provider << " " << c.name;
  }
}

TEST(FunctionsTest, TheProviderDeclaresThemWithNamedStringParameters) {
  auto p = Provider();
  ASSERT_EQ(p->functions.count("connection_string"), 1u);
  ASSERT_EQ(p->functions.count("region"), 1u);
  std::vector<std::string> names;
  for (const auto& param : p->functions.at("connection_string")->parameters)
    names.push_back(param.name);
  EXPECT_EQ(names, (std::vector<std::string>{"address", "username", "password"}));
  names.clear();
  for (const auto& param : p->functions.at("region")->parameters) names.push_back(param.name);
  EXPECT_EQ(names, (std::vector<std::string>{"provider_name", "name"}));
}

}  // namespace
}  // namespace korvaneombrix
