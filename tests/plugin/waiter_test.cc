// The state waiter in virtual time: schedule, verdicts, timeout and grace period.
#include "plugin/waiter.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "plugin/virtual_clock.h"

namespace plugin {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// A scripted refresh function that records the virtual time of each poll.
// Each step gives a state ("" = no object found); the last step repeats. A
// step with a pause spends that virtual time inside the refresh call.
struct Script {
  struct Step {
    std::string state;
    milliseconds pause{0};
    Error err{};
  };
  // Not owned; it must outlive any poll that is still sleeping on it.
  VirtualClock* clock;
  std::vector<Step> steps;
  // Guards `polls`, which a poller may append to while the test reads it.
  std::mutex mu{};
  std::vector<milliseconds> polls{};

  // The returned function captures `this`, so the Script must stay in place while new polls can
  // start.
  StateRefreshFunc Func() {
    return [this] {
      Step s;
      size_t n;
      {
        std::lock_guard<std::mutex> g(mu);
        n = polls.size();
        polls.push_back(clock->Elapsed());
        // The index stops at the last step: with 4 steps the seventh poll (n = 6) reads step 3.
        // `steps` must not be empty, or size() - 1 would wrap around.
        s = steps[std::min(n, steps.size() - 1)];
      }
      // Sleeps on a local copy of the step and outside the lock, so Polls() is not blocked
      // meanwhile. After the sleep only locals are used, so a poll that outlasts its wait does not
      // return to the Script.
      if (s.pause.count() > 0) clock->Sleep(s.pause);
      RefreshResult r;
      r.found = !s.state.empty();
      r.state = s.state;
      r.err = s.err;
      return r;
    };
  }
  std::vector<milliseconds> Polls() {
    std::lock_guard<std::mutex> g(mu);
    return polls;
  }
};

class WaiterTest : public ::testing::Test {
 protected:
  // A configuration with one pending and one target state and an hour of virtual time. It keeps a
  // function bound to `s`, so `s` must outlive the wait.
  StateChangeConf Conf(Script& s) {
    StateChangeConf c;
    c.pending = {"PENDING"};
    c.target = {"DONE"};
    c.refresh = s.Func();
    c.timeout = hours(1);
    c.clock = &clock_;
    return c;
  }
  // Declared first so that it outlives a poller left running after a timeout.
  VirtualClock clock_;
};

TEST_F(WaiterTest, MinimumIntervalAlternatesWithTheTenSecondCap) {
  Script s{&clock_, {{"PENDING"}, {"PENDING"}, {"PENDING"}, {"PENDING"}, {"DONE"}}};
  StateChangeConf c = Conf(s);
  c.delay = seconds(5);
  c.min_timeout = seconds(30);
  WaitResult r = WaitForState(c);
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.state, "DONE");
  // After the 5 s delay the waits are 30, 10, 30 and 10 s, so min_timeout is not a floor under
  // every wait.
  EXPECT_EQ(s.Polls(), (std::vector<milliseconds>{seconds(5), seconds(35), seconds(45), seconds(75),
                                                  seconds(85)}));
}

TEST_F(WaiterTest, BackOffDoublesFromTwoHundredMillisecondsUpToTenSeconds) {
  Script s{&clock_,
           {{"PENDING"},
            {"PENDING"},
            {"PENDING"},
            {"PENDING"},
            {"PENDING"},
            {"PENDING"},
            {"PENDING"},
            {"PENDING"},
            {"DONE"}}};
  // With no delay set, the first poll runs at 0 s.
  WaitResult r = WaitForState(Conf(s));
  ASSERT_FALSE(r.err) << r.err.message();
  // Waits: 0.2, 0.4, 0.8, 1.6, 3.2, 6.4, 10, 10 s.
  EXPECT_EQ(s.Polls(), (std::vector<milliseconds>{
                           milliseconds(0), milliseconds(200), milliseconds(600),
                           milliseconds(1400), milliseconds(3000), milliseconds(6200),
                           milliseconds(12600), milliseconds(22600), milliseconds(32600)}));
}

TEST_F(WaiterTest, EndsAtOnceOnAFailure) {
  struct Case {
    std::vector<Script::Step> steps;
    std::string message;
    size_t polls;
    bool found;
  };
  // The first case meets a state that is neither pending nor target, and its odd ending is how Go
  // prints a nil error. In the second, 20 empty polls are tolerated and the 21st fails. The third
  // returns an error together with a state, so `found` stays true.
  const std::vector<Case> cases = {
      {{{"PENDING"}, {"WEIRD"}},
       "unexpected state 'WEIRD', wanted target 'DONE'. last error: %!s(<nil>)",
       2,
       true},
      {{{""}}, "couldn't find resource (21 retries)", 21, false},
      {{{"PENDING"}, {"PENDING", milliseconds(0), Error("boom")}}, "boom", 2, true},
  };
  // The clock runs on from case to case, which does no harm because only the number of polls is
  // compared, not their times.
  for (const Case& k : cases) {
    Script s{&clock_, k.steps};
    WaitResult r = WaitForState(Conf(s));
    EXPECT_EQ(r.err.message(), k.message);
    EXPECT_EQ(s.Polls().size(), k.polls) << k.message;
    EXPECT_EQ(r.found, k.found) << k.message;
  }
}

TEST_F(WaiterTest, NotFoundCounterRestartsWhenAnObjectAppears) {
  // The 30 empty polls in total are more than the 20 tolerated in a row. The wait passes only
  // because the PENDING step between the two runs of 15 restarts the count.
  std::vector<Script::Step> steps(15, Script::Step{""});
  steps.push_back({"PENDING"});
  steps.insert(steps.end(), 15, Script::Step{""});
  steps.push_back({"DONE"});
  Script s{&clock_, steps};
  WaitResult r = WaitForState(Conf(s));
  EXPECT_FALSE(r.err) << r.err.message();
}

TEST_F(WaiterTest, WaitingForAbsenceSucceedsWhenNothingIsFound) {
  Script s{&clock_, {{"DELETING"}, {""}}};
  StateChangeConf c = Conf(s);
  c.pending = {"DELETING"};
  // With no target state, an empty poll is the goal itself and does not count as a failed lookup.
  c.target = {};
  WaitResult r = WaitForState(c);
  EXPECT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(s.Polls().size(), 2u);
}

TEST_F(WaiterTest, ContinuousTargetOccurrenceNeedsConsecutiveHits) {
  Script s{&clock_, {{"DONE"}, {"PENDING"}, {"DONE"}, {"DONE"}}};
  StateChangeConf c = Conf(s);
  // The run of hits goes 1, 0, 1, 2: the PENDING step discards the first hit.
  c.continuous_target_occurence = 2;
  WaitResult r = WaitForState(c);
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(s.Polls().size(), 4u) << "the fourth poll is the second hit in a row";
}

TEST_F(WaiterTest, TimeoutReportsTheLastStateAndTheLimit) {
  Script s{&clock_, {{"CREATING"}}};
  StateChangeConf c = Conf(s);
  c.pending = {"CREATING"};
  c.target = {"IDLE"};
  WaitResult r = WaitForState(c);
  EXPECT_EQ(r.err.message(),
            "timeout while waiting for state to become 'IDLE' (last state: 'CREATING', timeout: "
            "1h0m0s)");
  // A timeout reports no object even though polls did see one; the last state survives in the
  // message only.
  EXPECT_FALSE(r.found);
  // The polls take no virtual time, so none is under way at the limit and no grace time is added.
  EXPECT_EQ(clock_.Elapsed(), hours(1));
}

TEST_F(WaiterTest, TimeoutMessageForms) {
  // A delay longer than the timeout: no poll ran, so there is no last state.
  Script s{&clock_, {{"PENDING"}}};
  StateChangeConf c = Conf(s);
  // An empty target list also changes the wording, to waiting for the resource to be gone.
  c.target = {};
  c.delay = minutes(10);
  c.timeout = minutes(2);
  EXPECT_EQ(WaitForState(c).err.message(),
            "timeout while waiting for resource to be gone (timeout: 2m0s)");
  EXPECT_TRUE(s.Polls().empty());
}

TEST_F(WaiterTest, PollFinishingInTheGracePeriodStillSucceeds) {
  // Polls at 0 s and 50 s; the second takes 20 s and ends past the 60 s timeout.
  Script s{&clock_, {{"PENDING"}, {"DONE", seconds(20)}}};
  StateChangeConf c = Conf(s);
  c.min_timeout = seconds(50);
  c.timeout = minutes(1);
  WaitResult r = WaitForState(c);
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.state, "DONE");
  EXPECT_EQ(s.Polls().size(), 2u);
  // The wait ends when the poll returns, at 50 + 20 s, and does not use up the rest of the grace
  // period.
  EXPECT_EQ(clock_.Elapsed(), seconds(70));
}

TEST_F(WaiterTest, GracePeriodEndsAPollThatTakesTooLong) {
  // The second poll would reach the target at 110 s, after the grace period (90 s).
  Script s{&clock_, {{"PENDING"}, {"DONE", seconds(60)}}};
  StateChangeConf c = Conf(s);
  c.min_timeout = seconds(50);
  c.timeout = minutes(1);
  WaitResult r = WaitForState(c);
  // The state of the unfinished poll never arrives, so the message still names the one from the
  // first poll.
  EXPECT_EQ(r.err.message(),
            "timeout while waiting for state to become 'DONE' (last state: 'PENDING', timeout: "
            "1m0s)");
}

TEST_F(WaiterTest, FailureInTheGracePeriodIsAppendedToTheTimeout) {
  // The second poll starts at 50 s and fails at 70 s, past the limit but within the grace period.
  // Its error is added after the timeout text and does not replace it.
  Script s{&clock_, {{"PENDING"}, {"PENDING", seconds(20), Error("boom")}}};
  StateChangeConf c = Conf(s);
  c.min_timeout = seconds(50);
  c.timeout = minutes(1);
  EXPECT_EQ(WaitForState(c).err.message(),
            "timeout while waiting for state to become 'DONE' (last state: 'PENDING', timeout: "
            "1m0s): boom");
}

// Stop during a three-hour wait: the wait ends at the next moment, not at the timeout.
TEST_F(WaiterTest, ACancelledContextEndsTheWaitAtOnceWithAnInterruptedError) {
  auto ctx = base::Context::WithCancel();
  Script s{&clock_, {{"PENDING"}}};
  StateChangeConf c = Conf(s);
  c.timeout = hours(3);
  c.min_timeout = minutes(1);
  // Held by value in the wrapper below, because c.refresh itself is overwritten.
  StateRefreshFunc inner = s.Func();
  c.refresh = [&, inner] {
    RefreshResult r = inner();
    // inner() has already recorded the current poll, so this cancels during the third one, which
    // still returns PENDING. A fourth poll would show that the waiter missed the cancellation.
    if (s.Polls().size() == 3) ctx->Cancel();
    return r;
  };
  WaitResult r = WaitForStateContext(ctx.get(), c);
  EXPECT_EQ(r.err.message(),
            "interrupted while waiting for state to become 'DONE': operation interrupted: the "
            "host asked the provider to stop");
  EXPECT_EQ(s.Polls().size(), 3u);
  EXPECT_LT(clock_.Elapsed(), minutes(5));
}

TEST_F(WaiterTest, AContextCancelledBeforehandPollsNothing) {
  auto parent = base::Context::WithCancel();
  auto ctx = base::Context::WithCancel(parent.get());
  parent->Cancel();  // a parent's cancellation reaches its children
  // This script would succeed on its first poll, so an interrupted result with no polls shows that
  // the context is checked before polling begins.
  Script s{&clock_, {{"DONE"}}};
  WaitResult r = WaitForStateContext(ctx.get(), Conf(s));
  EXPECT_NE(r.err.message().find("interrupted"), std::string::npos);
  EXPECT_TRUE(s.Polls().empty());
}

TEST(WaiterRealClockTest, ReturnsWhatTheFirstTargetHitFound) {
  // No virtual clock is set here, and the target is hit at once, so the test does not spend real
  // time on waits between polls.
  StateChangeConf c;
  c.target = {"DONE"};
  c.timeout = minutes(1);
  c.refresh = [] { return RefreshResult::Seen("DONE"); };
  WaitResult r = WaitForState(c);
  ASSERT_FALSE(r.err);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.state, "DONE");
}

TEST(FormatDurationTest, PrintsLikeTheHostLogs) {
  // Zero minutes and seconds are printed after a larger unit, trailing zeros of a fraction are
  // dropped, and a duration below one second uses ms. For example, 61050 ms is 1 minute and 1.05
  // s, hence 1m1.05s.
  const std::vector<std::pair<Duration, std::string>> cases = {
      {hours(1), "1h0m0s"},          {minutes(30), "30m0s"},
      {seconds(10), "10s"},          {milliseconds(100), "100ms"},
      {milliseconds(1500), "1.5s"},  {milliseconds(0), "0s"},
      {hours(3), "3h0m0s"},          {milliseconds(61050), "1m1.05s"},
      {milliseconds(-1500), "-1.5s"}};
  for (const auto& [d, text] : cases) EXPECT_EQ(FormatDuration(d), text);
}

}  // namespace
}  // namespace plugin
