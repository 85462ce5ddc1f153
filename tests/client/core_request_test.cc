// Request building, path values, list options and paging.
#include <gtest/gtest.h>

#include <optional>

#include "client/korvaneombrix/korvaneombrix.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix {
namespace {

struct Sample {
  std::string name;
  std::string note;
  std::optional<bool> paused;
  std::optional<int> count;
  bool flag = false;
  double size = 0;
  std::vector<Link> links;
};

}  // namespace

template <>
struct JsonRecord<Sample> {
  static constexpr const char* name = "Sample";
  static constexpr auto fields = std::make_tuple(
      Field{"name", &Sample::name, kOmitEmpty}, Field{"note", &Sample::note, kOmitEmpty},
      Field{"paused", &Sample::paused, kOmitEmpty}, Field{"count", &Sample::count, kOmitEmpty},
      Field{"flag", &Sample::flag, kOmitEmpty}, Field{"size", &Sample::size, kOmitEmpty},
      Field{"links", &Sample::links, kOmitEmpty});
};

namespace {

class RequestTest : public ::testing::Test {
 protected:
  std::shared_ptr<Client> c_ = Client::NewClient(std::make_shared<testing::FakeTransport>());
  const Context* ctx_ = Context::Background();
};

TEST_F(RequestTest, GetCarriesJsonHeadersAndKeepsEscapes) {
  auto r = c_->NewRequest(ctx_, "GET", "groups/a%2Fb/whitelist/10.1.0.0%2F16?pageNum=1", nullptr);
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.value.method, "GET");
  EXPECT_EQ(
      r.value.url,
      "https://cloud.korvane.com/api/ombrix/v1.0/groups/a%2Fb/whitelist/10.1.0.0%2F16?pageNum=1");
  EXPECT_EQ(r.value.request_uri, "/api/ombrix/v1.0/groups/a%2Fb/whitelist/10.1.0.0%2F16?pageNum=1");
  EXPECT_EQ(r.value.body, "");
  std::vector<std::pair<std::string, std::string>> want = {
      {"Content-Type", "application/json"},
      {"Accept", "application/json"},
      {"User-Agent", "korvaneombrix-client0.1"}};
  EXPECT_EQ(r.value.headers.fields(), want);
}

TEST_F(RequestTest, RecordBodyEscapesHtmlAndKeepsPresentFalseAndZero) {
  Sample s;
  s.name = "a<b>&c";
  s.paused = false;
  s.count = 0;
  s.size = 10;
  auto r = c_->NewRequest(ctx_, "POST", "groups", s);
  ASSERT_FALSE(r.err);
  EXPECT_EQ(r.value.body,
            "{\"name\":\"a\\u003cb\\u003e\\u0026c\",\"paused\":false,\"count\":0,\"size\":10}\n");
  Sample frac;
  frac.size = 10.5;
  EXPECT_EQ(c_->NewRequest(ctx_, "POST", "groups", frac).value.body, "{\"size\":10.5}\n");
}

TEST_F(RequestTest, ReferencesResolveAgainstTheBase) {
  struct Case {
    std::string path, url;
  } cases[] = {
      {"groups", "https://cloud.korvane.com/api/ombrix/v1.0/groups"},
      {"/other", "https://cloud.korvane.com/other"},
      {"../v2/x", "https://cloud.korvane.com/api/ombrix/v2/x"},
      {"groups/a b", "https://cloud.korvane.com/api/ombrix/v1.0/groups/a%20b"},
  };
  for (const auto& c : cases) {
    auto r = c_->NewRequest(ctx_, "GET", c.path, nullptr);
    EXPECT_FALSE(r.err) << c.path;
    EXPECT_EQ(r.value.url, c.url) << c.path;
  }
  auto bad = c_->NewRequest(ctx_, "GET", "groups/%zz", nullptr);
  EXPECT_EQ(bad.err.message(), "parse \"groups/%zz\": invalid URL escape \"%zz\"");
}

TEST_F(RequestTest, SetBaseURLKeepsTheApiPath) {
  struct Case {
    std::string in, base;
  } cases[] = {
      {"http://127.0.0.1:8080/api/ombrix/v1.0", "http://127.0.0.1:8080/api/ombrix/v1.0/"},
      {"http://127.0.0.1:8080/api/ombrix/v1.0/", "http://127.0.0.1:8080/api/ombrix/v1.0/"},
      // Only a host: the API's path on it, not the host's root.
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/api/ombrix/v1.0/"},
      {"https://[::1]:8443/", "https://[::1]:8443/api/ombrix/v1.0/"},
      // Any other path is a prefix of the caller's choosing (a gateway), kept as given.
      {"https://gw.example/korvane", "https://gw.example/korvane/"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c_->SetBaseURL(c.in)) << c.in;
    EXPECT_EQ(c_->base_url, c.base) << c.in;
    EXPECT_EQ(c_->NewRequest(ctx_, "GET", "groups", nullptr).value.url, c.base + "groups");
  }
  for (const char* bad : {"ftp://h/api/", "groups/x", "", "http://",
                          "http://user:secret@127.0.0.1:8080/api/ombrix/v1.0/",
                          "ftp://user:secret@h/", "http://user:secret@h:99999/", "user:secret@"}) {
    Error err = c_->SetBaseURL(bad);
    EXPECT_TRUE(err) << bad;
    EXPECT_EQ(err.message().find("secret"), std::string::npos) << err.message();
  }
  EXPECT_EQ(c_->base_url, "https://gw.example/korvane/");
}

TEST(PathEscapeTest, KeepsOneSegment) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"10.1.0.0/16", "10.1.0.0%2F16"},
      {"2001:db8::1", "2001:db8::1"},
      {"a b;c,d?e#f%g", "a%20b%3Bc%2Cd%3Fe%23f%25g"},
      {"AZaz09-_.~$&+=:@", "AZaz09-_.~$&+=:@"},
      {"é\"/", "%C3%A9%22%2F"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PathEscape(c.in), c.out) << c.in;
}

TEST(ListOptionsTest, MergesSortsAndEncodes) {
  ListOptions page2{2, 0};
  ListOptions both{3, 50};
  ListOptions none{0, 0};
  struct Case {
    std::string path;
    const ListOptions* opts;
    std::string out;
  } cases[] = {
      {"groups/p/whitelist?pageNum=1", &page2, "groups/p/whitelist?pageNum=2"},
      {"groups/p/whitelist", nullptr, "groups/p/whitelist"},
      {"groups/p/whitelist", &none, "groups/p/whitelist"},
      {"groups", &both, "groups?itemsPerPage=50&pageNum=3"},
      {"groups?z=a+b&a=%2F", &page2, "groups?a=%2F&pageNum=2&z=a+b"},
  };
  for (const auto& c : cases) {
    auto r = SetListOptions(c.path, c.opts);
    EXPECT_FALSE(r.err) << c.path;
    EXPECT_EQ(r.value, c.out) << c.path;
  }
}

TEST(PagingTest, CurrentPageAndLastPage) {
  Response r(std::make_shared<http::HttpResponse>());
  EXPECT_EQ(r.CurrentPage().err.message(), "no self link found");
  EXPECT_TRUE(r.IsLastPage());
  r.links = {{"self", "https://h/api/groups?itemsPerPage=10&pageNum=3"}, {"next", "https://h/x"}};
  EXPECT_EQ(r.CurrentPage().value, 3);
  EXPECT_FALSE(r.IsLastPage());
  r.links = {{"self", "https://h/api/groups"}};
  EXPECT_EQ(r.CurrentPage().err.message(),
            "error getting current page: strconv.Atoi: parsing \"\": invalid syntax");
  r.links = {{"self", "https://h/api/groups?pageNum=x1"}};
  EXPECT_EQ(r.CurrentPage().err.message(),
            "error getting current page: strconv.Atoi: parsing \"x1\": invalid syntax");
}

}  // namespace
}  // namespace korvaneombrix
