#pragma once
// A transport that records every request and answers with a scripted response,
// and a fixture holding a Client that sends through it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/korvaneombrix/all.h"
#include "http/message.h"

namespace korvaneombrix::testing {

// The base path that every request URI begins with.
inline constexpr const char* kBasePath = "/api/ombrix/v1.0/";

// The background context of every call.
inline const Context* Bg() { return Context::Background(); }

// Records requests; answers each with `status` and `body`.
class RecordingTransport : public http::RoundTripper {
 public:
  base::Result<std::shared_ptr<http::HttpResponse>> RoundTrip(
      const http::HttpRequest& req) override {
    requests.push_back(req);
    auto resp = std::make_shared<http::HttpResponse>();
    resp->status_code = status;
    resp->status = std::to_string(status);
    resp->headers.Set("Content-Type", "application/json");
    resp->body = body;
    resp->request = std::make_shared<http::HttpRequest>(req);
    return {resp, {}};
  }

  int status = 200;
  std::string body = "{}";
  std::vector<http::HttpRequest> requests;
};

// A Client over a RecordingTransport.
class FamilyTest : public ::testing::Test {
 protected:
  FamilyTest()
      : transport_(std::make_shared<RecordingTransport>()),
        client_(Client::NewClient(transport_)) {}

  // Sets the next answers.
  void Answer(int status, std::string body) {
    transport_->status = status;
    transport_->body = std::move(body);
  }
  // The one request sent so far (fails the test when there is not exactly one).
  const http::HttpRequest& Sent() const {
    EXPECT_EQ(transport_->requests.size(), 1u);
    static const http::HttpRequest kNone;
    return transport_->requests.empty() ? kNone : transport_->requests.back();
  }
  // Method and request URI relative to the base path, as "GET groups/p1".
  std::string Line() const {
    const http::HttpRequest& r = Sent();
    std::string uri = r.request_uri;
    if (uri.rfind(kBasePath, 0) == 0) uri = uri.substr(std::string(kBasePath).size());
    return r.method + " " + uri;
  }
  // The parsed request body (null when empty).
  nlohmann::json Body() const {
    const std::string& b = Sent().body;
    return b.empty() ? nlohmann::json() : nlohmann::json::parse(b);
  }
  size_t RequestCount() const { return transport_->requests.size(); }

  // The error and Response of any operation's result.
  struct Outcome {
    Error err;
    ResponsePtr resp;
  };
  template <class R>
  static Outcome Of(const R& r) {
    return {r.err, r.resp};
  }

  // One call and the request line it must send.
  struct PathCase {
    std::string label;
    std::function<Outcome(Client&)> call;
    std::string line;
  };
  void ExpectLines(const std::vector<PathCase>& cases) {
    for (const PathCase& c : cases) {
      transport_->requests.clear();
      Outcome o = c.call(*client_);
      EXPECT_FALSE(o.err) << c.label << ": " << o.err.message();
      EXPECT_EQ(Line(), c.line) << c.label;
    }
    transport_->requests.clear();
  }

  // One call that must fail its argument check before any request.
  struct ArgCase {
    std::string label;
    std::function<Outcome(Client&)> call;
    std::string arg;
    std::string reason;
  };
  void ExpectArgErrors(const std::vector<ArgCase>& cases) {
    for (const ArgCase& c : cases) {
      transport_->requests.clear();
      Outcome o = c.call(*client_);
      EXPECT_EQ(o.err.message(), c.arg + " is invalid because " + c.reason) << c.label;
      EXPECT_EQ(o.resp, nullptr) << c.label;
      EXPECT_EQ(RequestCount(), 0u) << c.label;
    }
  }
  const Context* ctx() const { return Context::Background(); }

  std::shared_ptr<RecordingTransport> transport_;
  std::shared_ptr<Client> client_;
};

}  // namespace korvaneombrix::testing
