// The cluster refresh function under the state waiter, in virtual time, over a scripted service.
#include <gtest/gtest.h>

#include <deque>

#include "client/korvaneombrix/clusters.h"
#include "korvaneombrix/cluster/wait.h"
#include "plugin/virtual_clock.h"

namespace korvaneombrix {
namespace {

using std::chrono::hours;
using std::chrono::seconds;

// Answers Get from a script: a state name, "reset", "404" or "down" (no answer at all).
class ScriptedClusters : public ClustersService {
 public:
  explicit ScriptedClusters(std::deque<std::string> script) : script_(std::move(script)) {}
  // Each call uses up one script entry, so the script's order is the order of the polls. The
  // answer does not depend on the project or the context; the name only goes into the result or
  // the error text.
  Ret<Cluster> Get(const Context*, const std::string&, const std::string& name) override {
    ++gets;
    // An exhausted script goes on answering IDLE, and gets still counts those polls, so a test
    // that checks gets notices a poll beyond its script.
    std::string next = script_.empty() ? "IDLE" : script_.front();
    if (!script_.empty()) script_.pop_front();
    Ret<Cluster> r;
    if (next == "reset") {
      // Here and for "down" r.resp stays unset, so the two failures differ in the text of the
      // error alone. Changing the words "Connection reset by peer" would change what the tests
      // exercise.
      r.err =
          Error("Get \"https://x/clusters/" + name + "\": Recv failure: Connection reset by peer");
    } else if (next == "down") {
      r.err = Error("Get \"https://x/clusters/" + name + "\": Couldn't connect to server");
    } else if (next == "404" || next == "500") {
      // A status answer carries both a response with the code and an error, unlike the two
      // failures above, which have no response at all.
      auto http = std::make_shared<http::HttpResponse>();
      http->status_code = std::stoi(next);
      r.resp = std::make_shared<Response>(http);
      r.err = Error("GET https://x/clusters/" + name + ": " + next);
    } else {
      r.value.name = name;
      r.value.state_name = next;
    }
    return r;
  }
  Ret<std::vector<Cluster>> List(const Context*, const std::string&, const ListOptions*) override {
    return {};
  }
  Ret<Cluster> Create(const Context*, const std::string&, const Cluster&) override { return {}; }
  Ret<Cluster> Update(const Context*, const std::string&, const std::string&,
                      const Cluster&) override {
    return {};
  }
  RespErr Delete(const Context*, const std::string&, const std::string&) override { return {}; }
  Ret<ProcessArgs> GetProcessArgs(const Context*, const std::string&, const std::string&) override {
    return {};
  }
  Ret<ProcessArgs> UpdateProcessArgs(const Context*, const std::string&, const std::string&,
                                     const ProcessArgs&) override {
    return {};
  }
  int gets = 0;

 private:
  std::deque<std::string> script_;
};

struct Waited {
  plugin::WaitResult result;
  int gets;
  std::chrono::milliseconds elapsed;
};

Waited Wait(ClusterWait which, std::deque<std::string> script) {
  plugin::VirtualClock clock;
  auto client = Client::NewClient(nullptr);
  // The raw pointer is kept because reset() hands ownership to the client. It stays valid until
  // the client goes at the end of this function, so gets must be read before the return.
  auto* scripted = new ScriptedClusters(std::move(script));
  client->clusters.reset(scripted);
  plugin::StateChangeConf conf =
      ClusterWaitConf(which, ResourceClusterRefreshFunc(Context::Background(), "c1", "p1", *client),
                      hours(3), clock);
  // The 0 and {} only hold the places. Both are filled in after the wait has returned, when the
  // counter and the virtual clock have their final values.
  Waited w{plugin::WaitForState(conf), 0, {}};
  w.gets = scripted->gets;
  w.elapsed = clock.Elapsed();
  return w;
}

std::deque<std::string> Repeat(const std::string& what, int n) {
  return std::deque<std::string>(static_cast<size_t>(n), what);
}

TEST(ClusterWait, ResetsCountAsNotFoundPolls) {
  // Twenty resets are tolerated, the twenty-first ends the wait.
  auto script = Repeat("reset", 20);
  script.push_back("IDLE");
  Waited ok = Wait(ClusterWait::kCreate, script);
  EXPECT_FALSE(ok.result.err) << ok.result.err.message();
  // Twenty tolerated resets and the final IDLE make 21 calls.
  EXPECT_EQ(ok.gets, 21);

  Waited failed = Wait(ClusterWait::kUpdate, Repeat("reset", 21));
  EXPECT_EQ(failed.result.err.message(), "couldn't find resource (21 retries)");

  // A good poll in between starts the count again.
  script = Repeat("reset", 20);
  // The script now holds 40 resets, but no run of them is longer than 20, so the wait gets through
  // only if UPDATING clears the count.
  script.push_back("UPDATING");
  for (int i = 0; i < 20; ++i) script.push_back("reset");
  script.push_back("IDLE");
  EXPECT_FALSE(Wait(ClusterWait::kCreate, script).result.err);

  // In a delete, a reset is a missing object too, not the target.
  Waited deleting = Wait(ClusterWait::kDelete, Repeat("reset", 21));
  EXPECT_EQ(deleting.result.err.message(), "couldn't find resource (21 retries)");
}

TEST(ClusterWait, StatesAndFailures) {
  // Three states that the create wait sits through and then its target, one poll each.
  Waited created = Wait(ClusterWait::kCreate, {"CREATING", "REPAIRING", "UPDATING", "IDLE"});
  EXPECT_FALSE(created.result.err) << created.result.err.message();
  EXPECT_EQ(created.gets, 4);
  // Four polls have three gaps between them: 60 s of delay and at least 3 * 10 s make 90 s. It is
  // a lower bound, so wider gaps pass too.
  EXPECT_GE(created.elapsed, seconds(60 + 3 * 10)) << "a 60 s delay, then polls spaced out";
  EXPECT_EQ(created.result.state, "IDLE");

  Waited gone = Wait(ClusterWait::kDelete, {"IDLE", "DELETING", "DELETING", "404"});
  EXPECT_FALSE(gone.result.err) << gone.result.err.message();
  EXPECT_EQ(gone.result.state, "DELETED") << "404 is the state DELETED";
  // The wait counts the deleted cluster as found, because the 404 reaches it as a state and not as
  // a missing object. A reset, by contrast, counts towards the not-found limit.
  EXPECT_TRUE(gone.result.found);

  // In a create, a 404 is the state DELETED, which is not expected there.
  Waited vanished = Wait(ClusterWait::kCreate, {"CREATING", "404"});
  // rfind with position 0 can match only at the start, so this is a prefix check; the rest of the
  // message is left open.
  EXPECT_EQ(vanished.result.err.message().rfind("unexpected state 'DELETED'", 0), 0u)
      << vanished.result.err.message();

  // The update wait does not wait through a reset-free DELETING.
  Waited odd = Wait(ClusterWait::kUpdate, {"DELETING"});
  EXPECT_EQ(odd.result.err.message().rfind("unexpected state 'DELETING'", 0), 0u);

  // One failure without a response and one with a status. The IDLE behind them would let the wait
  // succeed if the error were polled over, so the count of 2 shows that it was not.
  for (const char* failure : {"down", "500"}) {
    Waited w = Wait(ClusterWait::kCreate, {"CREATING", failure, "IDLE"});
    EXPECT_TRUE(w.result.err) << failure;
    EXPECT_EQ(w.gets, 2) << "an error ends the wait at once";
  }
}

TEST(ClusterWait, TimesOutAfterThreeHours) {
  // The script has to outlast the wait, since an empty one answers IDLE and would end it with
  // success. Three hours are 10800 s, so 1000 entries suffice as long as the polls are on average
  // about 10.8 s or more apart.
  Waited w = Wait(ClusterWait::kCreate, Repeat("CREATING", 1000));
  EXPECT_EQ(w.result.err.message(),
            "timeout while waiting for state to become 'IDLE' (last state: 'CREATING', timeout: "
            "3h0m0s)");
  EXPECT_GE(w.elapsed, hours(3));
}

}  // namespace
}  // namespace korvaneombrix
