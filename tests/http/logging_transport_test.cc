// The HTTP logging transport: levels, dump framing, masking, and pass-through.
#include <gtest/gtest.h>

#include <cstdlib>

#include "http/dump.h"
#include "http/logging_transport.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix {
namespace {

// Sets "OQ_LOG" for one scope.
class LogLevel {
 public:
  // A null level unsets the variable, which lets a test tell "not set" apart from "set to an empty
  // string".
  explicit LogLevel(const char* v) {
    if (v) {
      setenv("OQ_LOG", v, 1);
    } else {
      unsetenv("OQ_LOG");
    }
  }
  // The variable ends up unset whatever it held before, so no level leaks into the next test.
  ~LogLevel() { unsetenv("OQ_LOG"); }
};

// The body holds secrets at three places: at the top level, in an object inside an array, and in a
// nested object. It also ends in a newline, which the expected dump has to show.
http::HttpRequest Post() {
  http::HttpRequest req;
  req.method = "POST";
  req.url = "http://127.0.0.1:8080/api/ombrix/v1.0/groups/p/databaseUsers";
  req.request_uri = "/api/ombrix/v1.0/groups/p/databaseUsers";
  req.headers.Set("Content-Type", "application/json");
  req.body =
      R"({"username":"u","password":"hunter2","roles":[{"secret":"s3"}],"aws":{"secretAccessKey":"k"}})"
      "\n";
  return req;
}

// Runs one request through a logging transport and returns what went to standard error.
std::string Logged(const char* level, testing::FakeTransport& inner_out,
                   base::Result<std::shared_ptr<http::HttpResponse>>* result = nullptr) {
  // The level is set before the transport is built and stays until the request is done, so it
  // applies whenever the transport reads it. Capturing starts before construction too, so a
  // warning about a bad level is caught either way.
  LogLevel l(level);
  ::testing::internal::CaptureStderr();
  // The transport gets a copy of the caller's fake with its scripted answers; the requests that
  // copy records are handed back below.
  auto inner = std::make_shared<testing::FakeTransport>(inner_out);
  auto t = http::NewLoggingHTTPTransport("Korvane Ombrix", inner);
  auto r = t->RoundTrip(Post());
  std::string log = ::testing::internal::GetCapturedStderr();
  inner_out.requests = inner->requests;
  if (result) *result = r;
  return log;
}

// Level names count in any case. Only DEBUG and TRACE dump; an empty or unset variable is silent,
// while an unknown name such as "verbose" warns and then behaves as TRACE.
TEST(LoggingTransportTest, LevelsSwitchDumps) {
  struct Case {
    const char* level;
    bool dumps;
    bool warns;
  } cases[] = {{"debug", true, false},  {"TRACE", true, false}, {"INFO", false, false},
               {"error", false, false}, {"", false, false},     {nullptr, false, false},
               {"verbose", true, true}};
  for (const auto& c : cases) {
    testing::FakeTransport inner;
    inner.Answer(200, "{}");
    std::string log = Logged(c.level, inner);
    EXPECT_EQ(log.find("API Request Details") != std::string::npos, c.dumps) << c.level;
    EXPECT_EQ(log.find("API Response Details") != std::string::npos, c.dumps) << c.level;
    EXPECT_EQ(log.find("[WARN] Invalid log level: \"verbose\". Defaulting to level: TRACE. Valid "
                       "levels are: [TRACE DEBUG INFO WARN ERROR]\n") != std::string::npos,
              c.warns)
        << c.level;
    // The request goes through exactly once, whether or not it is dumped.
    EXPECT_EQ(inner.requests.size(), 1u);
  }
}

TEST(LoggingTransportTest, DumpsFramedIndentedAndMasked) {
  testing::FakeTransport inner;
  inner.Answer(201, "{\n  \"username\": \"u\",\n  \"password\": \"back\"\n}",
               {{"Content-Type", "application/json"}});
  std::string log = Logged("DEBUG", inner);
  // The compact body is indented by one space per level, yet Content-Length keeps the size of the
  // body as sent, not as shown. The blank line before the closing rule comes from the body's own
  // final newline.
  const std::string want_request =
      "[DEBUG] Korvane Ombrix API Request Details:\n"
      "---[ REQUEST ]---------------------------------------\n"
      "POST /api/ombrix/v1.0/groups/p/databaseUsers HTTP/1.1\n"
      "Host: 127.0.0.1:8080\n"
      "Content-Type: application/json\n"
      "Content-Length: " +
      std::to_string(Post().body.size()) +
      "\n"
      "\n"
      "{\n"
      " \"username\": \"u\",\n"
      " \"password\": \"********\",\n"
      " \"roles\": [\n"
      "  {\n"
      "   \"secret\": \"********\"\n"
      "  }\n"
      " ],\n"
      " \"aws\": {\n"
      "  \"secretAccessKey\": \"********\"\n"
      " }\n"
      "}\n"
      "\n"
      "-----------------------------------------------------\n";
  // Comparing from the start of the log also proves that nothing is written ahead of the request
  // dump.
  EXPECT_EQ(log.substr(0, want_request.size()), want_request) << log;
  // This body arrives indented by two spaces and is shown with one, so it is formatted anew and
  // not just copied. It has no final newline, hence no blank line before the rule.
  const std::string want_response =
      "[DEBUG] Korvane Ombrix API Response Details:\n"
      "---[ RESPONSE ]--------------------------------------\n"
      "HTTP/1.1 201\n"
      "Content-Type: application/json\n"
      "\n"
      "{\n"
      " \"username\": \"u\",\n"
      " \"password\": \"********\"\n"
      "}\n"
      "-----------------------------------------------------\n";
  EXPECT_NE(log.find(want_response), std::string::npos) << log;
  // These look through the whole log, so a secret that slips out beside the two expected blocks is
  // caught as well.
  EXPECT_EQ(log.find("hunter2"), std::string::npos);
  EXPECT_EQ(log.find("back"), std::string::npos);
  // The request that is sent keeps its secrets.
  ASSERT_EQ(inner.requests.size(), 1u);
  EXPECT_EQ(inner.requests[0].body, Post().body);
}

// Text that is valid JSON is indented again, and a secret's value is replaced whole even if it is
// an object. Text that is not, because of trailing words, a cut or a bad byte, keeps its layout
// and only has the values replaced. There an escaped quote does not end a value, so "p\"2" is
// masked entirely, a value cut short gains a closing quote, and the number 7 becomes the masked
// string.
TEST(LoggingTransportTest, SecretsAreMaskedInEveryForm) {
  struct Case {
    const char* name;
    std::string body;
    std::string want;  // the dumped body
  } cases[] = {
      {"whitelist-style array", R"([{"ipAddress":"1.2.3.4","secret":"s1"},{"password":"p1"}])",
       "[\n {\n  \"ipAddress\": \"1.2.3.4\",\n  \"secret\": \"********\"\n },\n {\n  "
       "\"password\": \"********\"\n }\n]"},
      {"nested object value and other case",
       R"({"gcp":{"ServiceAccountKey":{"k":"v"}},"PrivateKey":"pk"})",
       "{\n \"gcp\": {\n  \"ServiceAccountKey\": \"********\"\n },\n \"PrivateKey\": "
       "\"********\"\n}"},
      {"JSON followed by other text", R"({"password": "p\"2", "n": 1} trailing)",
       R"({"password": "********", "n": 1} trailing)"},
      {"cut short", R"({"privateKey":"abc)", R"({"privateKey":"********")"},
      {"not UTF-8", "{\"secretAccessKey\":\"k\xff\",\"x\":[1]}",
       "{\"secretAccessKey\":\"********\",\"x\":[1]}"},
      {"pretty multi-line lines", "{\n  \"password\" : \"p3\",\n  \"a\": {\"secret\": 7}\n}\xff",
       "{\n  \"password\" : \"********\",\n  \"a\": {\"secret\": \"********\"}\n}\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(http::PrettyPrintMasked(c.body), c.want) << c.name;
}

// TRACE turns the dumps on, so the missing response block is due to the failure: there was no
// answer to show.
TEST(LoggingTransportTest, InnerFailureIsReturnedUnchanged) {
  testing::FakeTransport inner;
  inner.Fail("dial tcp: refused");
  base::Result<std::shared_ptr<http::HttpResponse>> r;
  std::string log = Logged("TRACE", inner, &r);
  EXPECT_EQ(r.err.message(), "dial tcp: refused");
  EXPECT_NE(log.find("API Request Details"), std::string::npos);
  EXPECT_EQ(log.find("API Response"), std::string::npos);
}

}  // namespace
}  // namespace korvaneombrix
