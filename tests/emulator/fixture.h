// Test fixture: an in-process emulator and digest-authenticated calls to it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "emulator/server.h"
#include "tests/emulator/curl_client.h"

namespace ko::emulator::testing {

class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto url = emu_.Start(options_, &error);
    ASSERT_TRUE(url) << error;
    base_ = *url;
  }
  void TearDown() override { emu_.Stop(); }

  // A digest-authenticated call to a path relative to the base URL.
  HttpAnswer Api(const std::string& method, const std::string& rel, const std::string& body = "",
                 const std::string& password = "demo-private-key") {
    HttpCall c;
    c.method = method;
    c.url = base_ + rel;
    c.body = body;
    c.user = "demo-public-key";
    c.password = password;
    return Send(c);
  }

  std::string CreateProject(const std::string& name) {
    auto a = Api("POST", "groups", nlohmann::json({{"name", name}, {"orgId", "o1"}}).dump());
    EXPECT_EQ(a.status, 201) << a.body;
    return a.Json().value("id", "");
  }

  // Polls (with a pause between tries) until the predicate holds or 10 s have passed.
  bool Eventually(const std::function<bool()>& pred) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
  }

  Options options_;
  Emulator emu_;
  std::string base_;
};

}  // namespace ko::emulator::testing
