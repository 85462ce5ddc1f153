#pragma once
// The client tests' transport: records every request and answers from a queue, then with a
// standing answer; and a fixture holding a Client that sends through it.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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

// One answer: a status with headers and body, or a transport failure.
struct Scripted {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string fail;  // non-empty: fail with this text instead of answering
};

// Records requests; answers with the queued answers in order, then with `standing`.
class FakeTransport : public http::RoundTripper {
 public:
  base::Result<std::shared_ptr<http::HttpResponse>> RoundTrip(
      const http::HttpRequest& req) override {
    requests.push_back(req);
    Scripted s = standing;
    if (!answers.empty()) {
      s = std::move(answers.front());
      answers.pop_front();
    }
    if (!s.fail.empty()) return {nullptr, base::Error(s.fail)};
    auto r = std::make_shared<http::HttpResponse>();
    r->status_code = s.status;
    r->status = std::to_string(s.status);
    for (auto& [k, v] : s.headers) r->headers.Add(k, v);
    r->body = std::move(s.body);
    r->request = std::make_shared<http::HttpRequest>(req);
    return {r, {}};
  }

  // Queues one answer, used once.
  void Answer(int status, std::string body,
              std::vector<std::pair<std::string, std::string>> headers = {}) {
    answers.push_back(Scripted{status, std::move(body), std::move(headers), ""});
  }
  // Queues one transport failure.
  void Fail(std::string text) { answers.push_back(Scripted{0, "", {}, std::move(text)}); }
  // Sets the answer given whenever the queue is empty.
  void Standing(int status, std::string body) {
    standing = Scripted{status, std::move(body), {{"Content-Type", "application/json"}}, ""};
  }

  std::deque<Scripted> answers;
  Scripted standing{200, "{}", {{"Content-Type", "application/json"}}, ""};
  std::vector<http::HttpRequest> requests;
};

// A Client over a FakeTransport, with checks of the requests it sent.
class FamilyTest : public ::testing::Test {
 protected:
  FamilyTest()
      : transport_(std::make_shared<FakeTransport>()), client_(Client::NewClient(transport_)) {}

  // Sets the answer to every request from now on.
  void Answer(int status, std::string body) { transport_->Standing(status, std::move(body)); }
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

  std::shared_ptr<FakeTransport> transport_;
  std::shared_ptr<Client> client_;
};

}  // namespace korvaneombrix::testing
