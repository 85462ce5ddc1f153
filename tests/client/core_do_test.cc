// Sending, status checks, error answers and decoding in Client::Do.
#include <gtest/gtest.h>

#include "base/quote.h"
#include "client/korvaneombrix/korvaneombrix.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix {
namespace {

// The default base URL joined with the path that DoTest::Get requests; error messages and the
// completion callback must show it in full.
constexpr const char* kUrl = "https://cloud.korvane.com/api/ombrix/v1.0/groups/abc";

// Each test queues replies on t_, sends through c_ and inspects the result. Replies are used up in
// the order they were queued.
class DoTest : public ::testing::Test {
 protected:
  // Sends a GET for the fixed path; the default empty target asks for no decoding. EXPECT is used
  // because a fatal gtest assertion cannot stand in a function that returns a value.
  RespErr Get(const Target& t = {}) {
    auto req = c_->NewRequest(Context::Background(), "GET", "groups/abc", nullptr);
    EXPECT_FALSE(req.err);
    return c_->Do(Context::Background(), req.value, t);
  }
  // Must stay declared before c_, whose initializer uses it: members are initialized in
  // declaration order.
  std::shared_ptr<testing::FakeTransport> t_ = std::make_shared<testing::FakeTransport>();
  std::shared_ptr<Client> c_ = Client::NewClient(t_);
};

TEST_F(DoTest, NotFoundKeepsResponseAndFormatsTheError) {
  t_->Answer(404, R"({"error":404,"reason":"Not Found","detail":"No group with ID abc exists."})");
  RespErr r = Get();
  ASSERT_NE(r.resp, nullptr);
  EXPECT_EQ(r.resp->StatusCode(), 404);
  EXPECT_TRUE(IsNotFound(r.resp, r.err));
  // The message is built as method, URL, status, quoted reason and detail.
  EXPECT_EQ(r.err.message(), std::string("GET ") + kUrl +
                                 ": 404 (request \"Not Found\") No group with ID abc exists.");
  ErrorResponsePtr er = AsErrorResponse(r.err);
  ASSERT_NE(er, nullptr);
  EXPECT_EQ(er->error_code, 404);
  EXPECT_EQ(er->detail, "No group with ID abc exists.");
  EXPECT_EQ(er->response->status_code, 404);
}

// A body that is not JSON is kept whole as the reason, final newline included. Only the message
// quotes it, turning the quotation marks and the newline into escapes.
TEST_F(DoTest, NonJsonErrorBodyBecomesTheReason) {
  t_->Answer(500, "upstream \"broke\"\n");
  ::testing::internal::CaptureStderr();
  RespErr r = Get();
  std::string log = ::testing::internal::GetCapturedStderr();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(log.rfind("[DEBUG] unmarshal error response: ", 0), 0u) << log;
  ASSERT_NE(r.resp, nullptr);
  EXPECT_FALSE(IsNotFound(r.resp, r.err));
  EXPECT_EQ(AsErrorResponse(r.err)->reason, "upstream \"broke\"\n");
  // An empty detail leaves the trailing blank.
  EXPECT_EQ(r.err.message(),
            std::string("GET ") + kUrl + ": 500 (request \"upstream \\\"broke\\\"\\n\") ");
}

TEST_F(DoTest, LongErrorPageIsShortenedInTheMessageOnly) {
  // The page is 9 + 5000 = 5009 bytes, as the accented letter takes two. The message must
  // therefore end its excerpt with "... (5009 bytes)", a count of bytes and not of characters.
  const std::string page = "<p>\xc3\xa9</p>" + std::string(5000, 'x');
  t_->Answer(502, page);
  ::testing::internal::CaptureStderr();
  RespErr r = Get();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(AsErrorResponse(r.err)->reason, page);
  EXPECT_LT(r.err.message().size(), 1200u);
  EXPECT_NE(r.err.message().find("... (" + std::to_string(page.size()) + " bytes)"),
            std::string::npos)
      << r.err.message();
}

TEST_F(DoTest, ErrorFieldsMatchWithoutRegardToCase) {
  // Both replies are queued up front: the first Get receives the 409, the second the 401 with no
  // body, whose reason is then an empty quoted string.
  t_->Answer(409, R"({"ERROR":409,"Reason":"Conflict","DETAIL":"taken"})");
  t_->Answer(401, "");
  ErrorResponsePtr er = AsErrorResponse(Get().err);
  ASSERT_NE(er, nullptr);
  EXPECT_EQ(er->error_code, 409);
  EXPECT_EQ(er->reason, "Conflict");
  EXPECT_EQ(er->detail, "taken");
  RespErr empty = Get();
  EXPECT_EQ(empty.err.message(), std::string("GET ") + kUrl + ": 401 (request \"\") ");
}

// A 204 with no body is a success when nothing is to be decoded. With a record target the same
// reply is a parse error, and the response is dropped although the status was fine.
TEST_F(DoTest, EmptyBodyFailsARecordTargetOnly) {
  t_->Answer(204, "");
  t_->Answer(204, "");
  Link l;
  RespErr decoded = Get(Into(l));
  EXPECT_EQ(decoded.err.message(), "unexpected end of JSON input");
  EXPECT_EQ(decoded.resp, nullptr);
  EXPECT_FALSE(IsNotFound(decoded.resp, decoded.err));
  RespErr plain = Get();
  EXPECT_FALSE(plain.err);
  ASSERT_NE(plain.resp, nullptr);
  EXPECT_EQ(plain.resp->StatusCode(), 204);
}

TEST_F(DoTest, DecodesOneValueIntoRecordOrSink) {
  // This one reply covers three allowances: a key in another case, an unknown key, and text after
  // the first JSON value.
  t_->Answer(200, R"({"REL":"self","href":"h","extra":1} trailing)");
  t_->Answer(200, R"({"rel":5})");
  t_->Answer(200, "{not json");
  t_->Answer(200, "raw bytes");
  Link l;
  ASSERT_FALSE(Get(Into(l)).err);
  EXPECT_EQ(l.rel, "self");
  EXPECT_EQ(l.href, "h");
  RespErr mismatch = Get(Into(l));
  EXPECT_EQ(mismatch.err.message(),
            "json: cannot unmarshal number into field Link.rel of type string");
  EXPECT_EQ(mismatch.resp, nullptr);
  RespErr garbage = Get(Into(l));
  EXPECT_TRUE(garbage.err);
  EXPECT_EQ(garbage.resp, nullptr);
  // A sink receives the body as it came, so a reply that is not JSON causes no error here.
  std::string sink;
  Target t;
  t.sink = &sink;
  EXPECT_FALSE(Get(t).err);
  EXPECT_EQ(sink, "raw bytes");
}

TEST_F(DoTest, TransportFailureAndNilContextComeWithoutResponse) {
  t_->Fail("connection refused");
  RespErr r = Get();
  EXPECT_EQ(r.resp, nullptr);
  // A transport error starts with "Get" and a quoted URL, unlike the "GET" and bare URL of a
  // status error.
  EXPECT_EQ(r.err.message(), std::string("Get \"") + kUrl + "\": connection refused");
  auto req = c_->NewRequest(Context::Background(), "GET", "groups", nullptr);
  RespErr nil = c_->Do(nullptr, req.value);
  EXPECT_EQ(nil.err.message(), "nil context");
  // Only the first call was recorded, so the null context was rejected before anything reached the
  // transport.
  EXPECT_EQ(t_->requests.size(), 1u);
}

TEST_F(DoTest, CallbackSeesEveryAnswer) {
  int calls = 0;
  c_->OnRequestCompleted([&](const http::HttpRequest& req, const http::HttpResponse& resp) {
    // Counted before the checks, so call 1 expects status 200 and call 2 expects 500.
    ++calls;
    EXPECT_EQ(req.url, kUrl);
    EXPECT_EQ(resp.status_code, calls == 1 ? 200 : 500);
  });
  t_->Answer(200, "{}");
  t_->Answer(500, "x");
  t_->Fail("down");
  Get();
  ::testing::internal::CaptureStderr();
  Get();
  ::testing::internal::GetCapturedStderr();
  Get();
  // Three calls give two callbacks: the failed transport had no answer to report.
  EXPECT_EQ(calls, 2);
}

TEST(QuoteTest, EscapesLikeADoubleQuotedLiteral) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Not Found", "\"Not Found\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\t\r\x01\x7f", "\"\\n\\t\\r\\x01\\x7f\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"\xFF", "\"\\xff\""},
      {"\xC2\xA0", "\"\\u00a0\""},
  };
  for (const auto& c : cases) EXPECT_EQ(base::QuoteString(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace korvaneombrix
