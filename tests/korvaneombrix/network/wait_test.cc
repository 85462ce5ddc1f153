// The network waits' refresh functions against scripted container and peer
// services, with the waiter in virtual time.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>

#include "client/korvaneombrix/containers.h"
#include "client/korvaneombrix/peers.h"
#include "korvaneombrix/network/wait.h"
#include "plugin/virtual_clock.h"
#include "plugin/waiter.h"

namespace kotest {
namespace {

using namespace korvaneombrix;
using namespace std::chrono_literals;

// A failed call with a Response of the given status.
template <class R>
R Failed(int status) {
  // The result carries both a response with the status and an error whose text is built from it,
  // so a caller can branch on either. Failed<RespErr>(409) has the message "status 409" and a
  // response with status code 409. R needs only the fields resp and err, which is why both Ret<T>
  // and RespErr fit.
  auto http = std::make_shared<http::HttpResponse>();
  http->status_code = status;
  R r;
  r.resp = std::make_shared<Response>(http);
  r.err = base::Error("status " + std::to_string(status));
  return r;
}

// Answers Get from a script (the last answer repeats) and counts Delete calls.
class ScriptedContainers : public ContainersService {
 public:
  // A test must fill this before a wait reads a container with a non-empty identifier, because Get
  // takes front() without checking for an empty script.
  std::deque<Ret<Container>> gets;
  std::deque<RespErr> deletes;  // empty: every delete succeeds
  std::vector<std::string> got_ids;
  int delete_calls = 0;

  // An absent optional stands for a container record that carries no provisioned flag, which the
  // tests keep apart from an explicit false.
  static Ret<Container> With(std::optional<bool> provisioned) {
    Ret<Container> r;
    r.value.id = "c1";
    r.value.provisioned = provisioned;
    return r;
  }
  Ret<std::vector<Container>> List(const Context*, const std::string&,
                                   const ListOptions*) override {
    return {};
  }
  Ret<Container> Get(const Context*, const std::string&, const std::string& id) override {
    got_ids.push_back(id);
    // The identifier is recorded before this refusal, and the script is not consumed by it. The
    // response is null here, unlike in Failed, so the error comes with no status code.
    if (id.empty()) return {{}, nullptr, base::Error("perrID is invalid because must be set")};
    Ret<Container> r = gets.front();
    // The last answer is never popped, so a wait may poll more often than the script is long and
    // keeps seeing the final situation.
    if (gets.size() > 1) gets.pop_front();
    return r;
  }
  Ret<Container> Create(const Context*, const std::string&, const Container&) override {
    return {};
  }
  Ret<Container> Update(const Context*, const std::string&, const std::string&,
                        const Container&) override {
    return {};
  }
  RespErr Delete(const Context*, const std::string&, const std::string&) override {
    // Counted before the answer is chosen, so a refused delete counts as much as an accepted one.
    ++delete_calls;
    if (deletes.empty()) return {};
    RespErr r = deletes.front();
    if (deletes.size() > 1) deletes.pop_front();
    return r;
  }
};

// Answers Get with a status script (the last status repeats).
class ScriptedPeers : public PeersService {
 public:
  std::deque<std::string> statuses;  // "" stands for 404
  Ret<std::vector<Peer>> List(const Context*, const std::string&, const ListOptions*) override {
    return {};
  }
  Ret<Peer> Get(const Context*, const std::string&, const std::string& id) override {
    // The status is copied before the pop, which would otherwise destroy the string being used.
    std::string s = statuses.front();
    if (statuses.size() > 1) statuses.pop_front();
    if (s.empty()) return Failed<Ret<Peer>>(404);
    Ret<Peer> r;
    r.value.id = id;
    r.value.status = s;
    return r;
  }
  Ret<Peer> Create(const Context*, const std::string&, const Peer&) override { return {}; }
  Ret<Peer> Update(const Context*, const std::string&, const std::string&, const Peer&) override {
    return {};
  }
  RespErr Delete(const Context*, const std::string&, const std::string&) override { return {}; }
};

class NetworkRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client = Client::NewClient(nullptr);
    auto c = std::make_unique<ScriptedContainers>();
    auto p = std::make_unique<ScriptedPeers>();
    // The raw pointers have to be taken before the moves below, which leave c and p empty. The
    // client owns both services from then on, so the pointers are good for as long as the fixture
    // holds the client.
    containers = c.get();
    peers = p.get();
    client->containers = std::move(c);
    client->peers = std::move(p);
  }
  // The container delete wait.
  plugin::WaitResult DeleteContainer() {
    // The hour is measured on the virtual clock, so a test that runs into the timeout does not
    // really wait for it.
    return plugin::WaitForStateContext(
        nullptr, ContainerDeleteWaitConf(
                     ResourceNetworkContainerRefreshFunc(nullptr, "p1", "c1", *client), 1h, clock));
  }
  // A peering wait for a connection of container `container`.
  plugin::WaitResult Peering(PeeringWait which, const std::string& container) {
    return plugin::WaitForStateContext(
        nullptr,
        PeeringWaitConf(which,
                        ResourceNetworkPeeringRefreshFunc(nullptr, "x1", "p1", container, *client),
                        1h, clock));
  }
  plugin::WaitResult SettlePeer(const std::string& container) {
    return Peering(PeeringWait::kCreate, container);
  }
  // Members are destroyed in reverse order of declaration, so the clock goes last.
  plugin::VirtualClock clock;  // first, so that it outlives any poller
  std::shared_ptr<Client> client;
  ScriptedContainers* containers;
  ScriptedPeers* peers;
};

TEST_F(NetworkRefreshTest, ContainerGoneEndsTheFirstPollWithoutADelete) {
  containers->gets = {Failed<Ret<Container>>(404)};
  auto r = DeleteContainer();
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(containers->delete_calls, 0);
  // The whole wait takes two virtual minutes although its only answer is already the final one, so
  // this pins the time that passes before the first poll.
  EXPECT_EQ(clock.Elapsed(), 2min);
}

TEST_F(NetworkRefreshTest, FreeOrFlaglessContainerIsDeletedAtThatPoll) {
  for (std::optional<bool> flag : {std::optional<bool>(false), std::optional<bool>()}) {
    containers->gets = {ScriptedContainers::With(flag)};
    // Both flags share one fixture, so the count has to start again at zero for the second round.
    containers->delete_calls = 0;
    auto r = DeleteContainer();
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_EQ(containers->delete_calls, 1);
  }
}

TEST_F(NetworkRefreshTest, BusyOrRefusingContainerKeepsTheWaitGoing) {
  // Thirty polls busy, then thirty refused deletes: more than the waiter's twenty not-found
  // answers, and still the wait goes on until the container is free.
  for (int i = 0; i < 30; ++i) containers->gets.push_back(ScriptedContainers::With(true));
  // Being last, this answer repeats: after 30 busy polls each later poll finds the container free
  // and tries the delete again.
  containers->gets.push_back(ScriptedContainers::With(false));
  for (int i = 0; i < 30; ++i) containers->deletes.push_back(Failed<RespErr>(409));
  containers->deletes.push_back({});
  auto r = DeleteContainer();
  ASSERT_FALSE(r.err) << r.err.message();
  // 30 refusals with 409 plus the one delete that succeeds. The busy polls add nothing, since no
  // delete is sent while the container is provisioned.
  EXPECT_EQ(containers->delete_calls, 31);
}

TEST_F(NetworkRefreshTest, ContainerThatStaysBusyEndsAtTheTimeout) {
  containers->gets = {ScriptedContainers::With(true)};
  auto r = DeleteContainer();
  ASSERT_TRUE(r.err);
  EXPECT_NE(r.err.message().find("timeout while waiting for state to become 'deleted'"),
            std::string::npos)
      << r.err.message();
  EXPECT_EQ(containers->delete_calls, 0);
}

TEST_F(NetworkRefreshTest, ContainerReadFailureEndsTheWait) {
  containers->gets = {Failed<Ret<Container>>(500)};
  auto r = DeleteContainer();
  ASSERT_TRUE(r.err);
  // The whole message is compared, so the read error has to come through without any text put
  // before it.
  EXPECT_EQ(r.err.message(), "status 500");
}

TEST_F(NetworkRefreshTest, WaitingForUserSettlesOnlyOnAProvisionedContainer) {
  // Provisioned: reported as PENDING_ACCEPTANCE, which ends the wait.
  peers->statuses = {"INITIATING", "WAITING_FOR_USER"};
  containers->gets = {ScriptedContainers::With(true)};
  auto r = SettlePeer("c1");
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.state, "PENDING_ACCEPTANCE");
  // One read for two polls: the container is looked up only when the peer says WAITING_FOR_USER,
  // not at INITIATING.
  EXPECT_EQ(containers->got_ids, std::vector<std::string>{"c1"});

  // Not provisioned, or no flag at all: the wait goes on until its timeout.
  for (std::optional<bool> flag : {std::optional<bool>(false), std::optional<bool>()}) {
    peers->statuses = {"WAITING_FOR_USER"};
    containers->gets = {ScriptedContainers::With(flag)};
    r = SettlePeer("c1");
    ASSERT_TRUE(r.err);
    // The state reported while waiting is the peer's own status. It becomes PENDING_ACCEPTANCE
    // only once the container is provisioned.
    EXPECT_NE(r.err.message().find("last state: 'WAITING_FOR_USER'"), std::string::npos)
        << r.err.message();
  }
}

TEST_F(NetworkRefreshTest, PeeringWaitEndings) {
  struct Case {
    std::deque<std::string> statuses;
    std::string container;
    std::string error;  // "" for success
  };
  const std::vector<Case> cases = {
      {{"INITIATING", "FINALIZING", "AVAILABLE"}, "c1", ""},
      {{"ADDING_PEER", "PENDING_ACCEPTANCE"}, "c1", ""},
      {{"INITIATING", "FAILED"},
       "c1",
       "unexpected state 'FAILED', wanted target 'AVAILABLE, PENDING_ACCEPTANCE'"},
      // Without a container identifier the container read refuses.
      {{"WAITING_FOR_USER"},
       "",
       "error reading Korvane Network Peering Container (): perrID is invalid because must be "
       "set"},
  };
  for (const Case& c : cases) {
    peers->statuses = c.statuses;
    // The container is provisioned in every row, so the row without an identifier fails because of
    // the empty identifier and not because of the flag.
    containers->gets = {ScriptedContainers::With(true)};
    auto r = SettlePeer(c.container);
    EXPECT_EQ(r.err ? r.err.message().substr(0, c.error.size()) : "", c.error) << c.statuses.back();
  }
}

TEST_F(NetworkRefreshTest, PeeringDeleteWaitEndsAtTheNotFound) {
  // The final empty text makes Get answer 404, and it would repeat if the wait polled again.
  peers->statuses = {"TERMINATING", "TERMINATING", ""};
  auto r = Peering(PeeringWait::kDelete, "c1");
  ASSERT_FALSE(r.err) << r.err.message();
  // The 404 is turned into a state of its own, which is the wait's target. The result therefore
  // counts as found and does not use up the waiter's allowance of not-found answers.
  EXPECT_EQ(r.state, kPeerDeleted);
  EXPECT_TRUE(r.found);
}

}  // namespace
}  // namespace kotest
