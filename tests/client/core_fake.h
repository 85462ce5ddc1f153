#pragma once
// A scripted transport for the client core tests: records requests, answers from a queue.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "http/message.h"

namespace korvaneombrix::testing {

// One scripted answer: a status with headers and body, or a transport failure.
struct Scripted {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string fail;  // non-empty: fail with this text instead of answering
};

class ScriptedTransport : public http::RoundTripper {
 public:
  base::Result<std::shared_ptr<http::HttpResponse>> RoundTrip(
      const http::HttpRequest& req) override {
    requests.push_back(req);
    Scripted s = answers.empty() ? Scripted{} : answers.front();
    if (!answers.empty()) answers.pop_front();
    if (!s.fail.empty()) return {nullptr, base::Error(s.fail)};
    auto r = std::make_shared<http::HttpResponse>();
    r->status_code = s.status;
    r->status = std::to_string(s.status);
    for (auto& [k, v] : s.headers) r->headers.Add(k, v);
    r->body = s.body;
    return {r, {}};
  }

  // Queues an answer.
  void Answer(int status, std::string body,
              std::vector<std::pair<std::string, std::string>> headers = {}) {
    answers.push_back(Scripted{status, std::move(body), std::move(headers), ""});
  }
  // Queues a transport failure.
  void Fail(std::string text) { answers.push_back(Scripted{0, "", {}, std::move(text)}); }

  std::deque<Scripted> answers;
  std::vector<http::HttpRequest> requests;
};

}  // namespace korvaneombrix::testing
