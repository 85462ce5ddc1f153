/*
 * Checks the container, peer and private IP mode calls of the client without a network. Requests
 * go to a recording transport that keeps each one and returns a scripted answer, so the tests can
 * compare the request line, headers and body exactly and then see how answers are decoded. The
 * helpers that read a request expect exactly one to be recorded, so a test that sends several
 * clears the list in between. A scripted answer stays in force until the next one is set.
 */
#include "client/korvaneombrix/containers.h"
#include "client/korvaneombrix/peers.h"
#include "client/korvaneombrix/private_ip_mode.h"
#include "tests/client/fake_transport.h"

namespace korvaneombrix::testing {
namespace {

using NetworkServicesTest = FamilyTest;

TEST_F(NetworkServicesTest, Paths) {
  // Static, so that the lambdas below can use these records without capturing them.
  static const Container kContainer{};
  static const Peer kPeer{};
  static const PrivateIPMode kMode{};
  ExpectLines({
      {"containers list", [](Client& c) { return Of(c.containers->List(Bg(), "p1", nullptr)); },
       "GET groups/p1/containers"},
      {"container get", [](Client& c) { return Of(c.containers->Get(Bg(), "p1", "a/b")); },
       "GET groups/p1/containers/a%2Fb"},
      // The container update takes the identifier unescaped; the other calls escape it.
      {"container update",
       [](Client& c) { return Of(c.containers->Update(Bg(), "p 1", "a/b", kContainer)); },
       "PATCH groups/p%201/containers/a/b"},
      {"container update empty id",
       [](Client& c) { return Of(c.containers->Update(Bg(), "p1", "", kContainer)); },
       "PATCH groups/p1/containers/"},
      {"container create",
       [](Client& c) { return Of(c.containers->Create(Bg(), "p1", kContainer)); },
       "POST groups/p1/containers"},
      {"container delete", [](Client& c) { return Of(c.containers->Delete(Bg(), "p1", "a b")); },
       "DELETE groups/p1/containers/a%20b"},
      {"peers list", [](Client& c) { return Of(c.peers->List(Bg(), "p1", nullptr)); },
       "GET groups/p1/peers"},
      {"peer get", [](Client& c) { return Of(c.peers->Get(Bg(), "p1", "a/b")); },
       "GET groups/p1/peers/a%2Fb"},
      {"peer update", [](Client& c) { return Of(c.peers->Update(Bg(), "p1", "a/b", kPeer)); },
       "PATCH groups/p1/peers/a%2Fb"},
      {"peer create", [](Client& c) { return Of(c.peers->Create(Bg(), "p1", kPeer)); },
       "POST groups/p1/peers"},
      {"peer delete", [](Client& c) { return Of(c.peers->Delete(Bg(), "p1", "x")); },
       "DELETE groups/p1/peers/x"},
      {"mode get", [](Client& c) { return Of(c.private_ip_mode->Get(Bg(), "p/1")); },
       "GET groups/p%2F1/privateIpMode"},
      {"mode update", [](Client& c) { return Of(c.private_ip_mode->Update(Bg(), "p1", kMode)); },
       "PATCH groups/p1/privateIpMode"},
  });
}

// The whole message is compared, so each entry must give the argument name exactly as the method
// reports it. No response may come back, and nothing may reach the transport.
TEST_F(NetworkServicesTest, ArgumentChecksMakeNoRequest) {
  ExpectArgErrors({
      {"container get", [](Client& c) { return Of(c.containers->Get(Bg(), "p1", "")); }, "perrID",
       "must be set"},
      {"container delete", [](Client& c) { return Of(c.containers->Delete(Bg(), "p1", "")); },
       "containerID", "must be set"},
      {"peer get", [](Client& c) { return Of(c.peers->Get(Bg(), "p1", "")); }, "perrID",
       "must be set"},
      {"peer delete", [](Client& c) { return Of(c.peers->Delete(Bg(), "p1", "")); }, "peerID",
       "must be set"},
  });
}

TEST_F(NetworkServicesTest, OnlyTheContainerDeleteDropsContentType) {
  ASSERT_FALSE(client_->containers->Delete(ctx(), "p1", "c1").err);
  EXPECT_EQ(Sent().headers.Get("Content-Type"), "");
  // An empty string from Get() could also mean a header with an empty value; the empty list shows
  // that the header is absent.
  EXPECT_TRUE(Sent().headers.Values("Content-Type").empty());
  EXPECT_EQ(Sent().headers.Get("Accept"), "application/json");

  // Sent() fails unless exactly one request is recorded, so the first delete has to go before the
  // second is examined.
  transport_->requests.clear();
  ASSERT_FALSE(client_->peers->Delete(ctx(), "p1", "x").err);
  EXPECT_EQ(Sent().headers.Get("Content-Type"), "application/json");
}

TEST_F(NetworkServicesTest, Encodings) {
  Container c;
  c.ombrix_cidr_block = "10.8.0.0/21";
  c.provider_name = "AWS";
  ASSERT_FALSE(client_->containers->Create(ctx(), "p1", c).err);
  // Bodies are compared as text, which fixes the member order, the omission of unset members and
  // the closing newline.
  EXPECT_EQ(Sent().body, R"({"ombrixCidrBlock":"10.8.0.0/21","providerName":"AWS"})"
                         "\n");

  transport_->requests.clear();
  Peer p;
  p.accepter_region_name = "us-east-1";
  p.aws_account_id = "123";
  p.container_id = "c1";
  p.provider_name = "AWS";
  p.route_table_cidr_block = "192.168.0.0/24";
  p.vpc_id = "vpc-1";
  ASSERT_FALSE(client_->peers->Create(ctx(), "p1", p).err);
  EXPECT_EQ(Sent().body,
            R"({"accepterRegionName":"us-east-1","awsAccountId":"123","containerId":"c1",)"
            R"("providerName":"AWS","routeTableCidrBlock":"192.168.0.0/24","vpcId":"vpc-1"})"
            "\n");

  // The optional flag has three states. A set false must be written out, since it switches the
  // mode off, while an unset one leaves an empty object.
  struct ModeCase {
    std::optional<bool> enabled;
    std::string body;
  };
  for (const ModeCase& m : std::vector<ModeCase>{
           {false, R"({"enabled":false})"}, {true, R"({"enabled":true})"}, {std::nullopt, "{}"}}) {
    transport_->requests.clear();
    PrivateIPMode mode{m.enabled};
    ASSERT_FALSE(client_->private_ip_mode->Update(ctx(), "p1", mode).err);
    EXPECT_EQ(Sent().body, m.body + "\n");
  }
}

TEST_F(NetworkServicesTest, Decoding) {
  Answer(200, R"({"results":[{"id":"c1","provisioned":false,"regionName":"US_EAST_1"}]})");
  auto list = client_->containers->List(ctx(), "p1", nullptr);
  ASSERT_FALSE(list.err) << list.err.message();
  ASSERT_EQ(list.value.size(), 1u);
  // Compares with a filled optional, so a false sent by the service is told apart from a missing
  // member.
  EXPECT_EQ(list.value[0].provisioned, std::optional<bool>(false));
  EXPECT_TRUE(list.resp->links.empty());

  // The links must reach the response even when the result list is empty.
  Answer(200, R"({"links":[{"rel":"self","href":"h?pageNum=1"}],"results":[]})");
  auto peers = client_->peers->List(ctx(), "p1", nullptr);
  ASSERT_FALSE(peers.err);
  EXPECT_TRUE(peers.value.empty());
  ASSERT_EQ(peers.resp->links.size(), 1u);

  // This answer also serves the mode read below, because it is not replaced in between.
  Answer(404, R"({"error":404,"reason":"Not Found"})");
  auto got = client_->containers->Get(ctx(), "p1", "gone");
  EXPECT_TRUE(IsNotFound(got.resp, got.err));
  auto mode = client_->private_ip_mode->Get(ctx(), "p1");
  EXPECT_TRUE(IsNotFound(mode.resp, mode.err));
  // After an error the value keeps its default, so the flag stays unset and does not read as
  // false.
  EXPECT_FALSE(mode.value.enabled.has_value());
}

}  // namespace
}  // namespace korvaneombrix::testing
