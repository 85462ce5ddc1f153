// Configure: the key pair and base URL in, a working client over the transport chain out.
#include <gtest/gtest.h>

#include "client/korvaneombrix/korvaneombrix.h"
#include "emulator/server.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/config.h"
#include "korvaneombrix/provider.h"

namespace korvaneombrix {
namespace {

// Each test gets its own emulator and provider, so journal counts start afresh and no request of
// another test is included in them.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The assertion leaves SetUp when the emulator does not start, so the address is read only
    // when there is one.
    auto base = emu_.Start(ko::emulator::Options{});
    ASSERT_TRUE(base);
    base_ = *base;
  }
  // The attributes go in as the new value over a null prior one. The ResourceData refers to the
  // schema inside `provider_`, which lives as long as the fixture.
  plugin::ConfigureResult Configure(plugin::ValueMap attrs) {
    plugin::ResourceData d(&provider_->schema, plugin::Value(), plugin::Value(std::move(attrs)));
    return ProviderConfigure(d);
  }
  // Status of GET groups through the configured client (0 for a failure without answer).
  int ListStatus(const plugin::Meta& meta) {
    // The cast is unchecked, so `meta` must come from a configure call that succeeded; a null one
    // would be dereferenced here.
    Client& c = *std::static_pointer_cast<Configured>(meta)->client;
    auto req = c.NewRequest(Context::Background(), "GET", "groups", nullptr);
    RespErr r = c.Do(Context::Background(), req.value);
    return r.resp ? r.resp->StatusCode() : 0;
  }

  std::shared_ptr<plugin::Provider> provider_ = Provider();
  ko::emulator::Emulator emu_;
  std::string base_;
};

TEST_F(ConfigTest, BuildsAnAuthenticatingClient) {
  auto ok = Configure({{"public_key", "demo-public-key"},
                       {"private_key", "demo-private-key"},
                       {"base_url", base_}});
  ASSERT_FALSE(ok.err) << ok.err.message();
  EXPECT_EQ(std::static_pointer_cast<Configured>(ok.meta)->client->base_url, base_);
  EXPECT_EQ(ListStatus(ok.meta), 200);
  // The single list call leaves two requests in the journal. The count has to be taken here,
  // before the call with the wrong keys adds its own.
  EXPECT_EQ(emu_.Journal().size(), 2u);
  // Wrong keys are found by the service; missing ones at configure, in one error naming
  // each attribute with its environment variable.
  auto wrong =
      Configure({{"public_key", "demo-public-key"}, {"private_key", "other"}, {"base_url", base_}});
  // Configure accepts a complete but wrong key pair without an error; the mistake shows only when
  // a request is answered with 401.
  ASSERT_FALSE(wrong.err);
  EXPECT_EQ(ListStatus(wrong.meta), 401);
  auto empty = Configure({{"base_url", base_}});
  EXPECT_EQ(empty.err.message(),
            "the provider has no API key pair: set public_key and private_key in the provider "
            "block or the environment variables KORVANE_OMBRIX_PUBLIC_KEY and "
            "KORVANE_OMBRIX_PRIVATE_KEY");
  EXPECT_EQ(empty.meta, nullptr);
  // With one key present the message turns to the singular and names only the missing attribute
  // and its variable.
  auto one = Configure({{"public_key", "demo-public-key"}, {"base_url", base_}});
  EXPECT_EQ(one.err.message(),
            "the provider has no API key: set private_key in the provider block or the "
            "environment variable KORVANE_OMBRIX_PRIVATE_KEY");
}

TEST(ConfigDefaultsTest, PublicEndpointAndFailures) {
  auto provider = Provider();
  auto configure = [&](plugin::ValueMap attrs) {
    plugin::ResourceData d(&provider->schema, plugin::Value(), plugin::Value(std::move(attrs)));
    return ProviderConfigure(d);
  };
  auto def = configure({{"public_key", "a"}, {"private_key", "b"}});
  ASSERT_FALSE(def.err);
  // With no base_url among the attributes, the client takes the default address.
  EXPECT_EQ(std::static_pointer_cast<Configured>(def.meta)->client->base_url, kDefaultBaseURL);
  auto bad = configure({{"public_key", "a"}, {"base_url", "ftp://example.com/"}});
  EXPECT_TRUE(bad.err);
  EXPECT_EQ(bad.meta, nullptr);
  Config c{"a", "b", ""};
  // A null transport is refused with an error and a null client, so callers have to look at `err`
  // before they use `value`.
  auto nil = c.NewClient(nullptr);
  EXPECT_EQ(nil.err.message(), "Transport is nil");
  EXPECT_EQ(nil.value, nullptr);
}

}  // namespace
}  // namespace korvaneombrix
