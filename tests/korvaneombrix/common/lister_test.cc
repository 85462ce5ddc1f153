// The list resources' kit over a type whose read is scripted by the object's identifier: reads
// that end out of order are emitted in order, a failed read ends the listing with its error,
// objects found gone are left out, and the host's limit bounds the reads.
#include "korvaneombrix/common/lister.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;

// A type whose read gives `name` the identifier, and: "slow" waits until "fast" was read,
// "gone" finds the object gone, "fail" fails.
class Scripted {
 public:
  Scripted() {
    res_.schema["name"] = {.type = Kind::String, .computed = true, .description = "Name."};
    res_.read = [this](const Context*, ResourceData& d, const plugin::Meta&) -> base::Error {
      ++reads_;
      const std::string id = d.Id();
      if (id == "slow" &&
          fast_read_.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return base::Error("slow was read before fast ended");
      if (id == "fast") fast_done_.set_value();
      if (id == "fail") return base::Error("boom");
      if (id == "gone") d.SetId("");
      return d.Set("name", Value(id));
    };
  }
  const plugin::Resource& res() const { return res_; }
  int reads() const { return reads_; }

 private:
  plugin::Resource res_;
  std::atomic<int> reads_{0};
  std::promise<void> fast_done_;
  std::shared_future<void> fast_read_ = fast_done_.get_future().share();
};

struct Listing {
  std::vector<std::string> names;  // the display names emitted
  std::vector<Value> states;
  bool more = false;  // what Page answered
  base::Error err;    // Finish's outcome
};

Listing List(const Scripted& s, const std::vector<std::string>& ids, bool include, int64_t limit,
             const Context* ctx = Context::Background()) {
  Listing out;
  std::mutex mu;
  Lister lister(ctx, s.res(), nullptr, include, limit, [&](plugin::ListEvent ev) {
    std::lock_guard<std::mutex> lock(mu);
    out.names.push_back(ev.display_name);
    out.states.push_back(ev.state);
    return true;
  });
  std::vector<ListedObject> objects;
  for (const std::string& id : ids) objects.push_back({.display_name = "n-" + id, .id = id});
  out.more = lister.Page(std::move(objects));
  out.err = lister.Finish("things");
  return out;
}

TEST(Lister, ReadsEmitInTheGivenOrderAndEndAtAFailure) {
  struct Case {
    const char* what;
    std::vector<std::string> ids;
    int64_t limit;
    std::vector<std::string> names;
    std::string err;
    int reads;
  };
  const std::vector<Case> cases = {
      {"reads that end out of order",
       {"slow", "fast", "a", "b"},
       100,
       {"n-slow", "n-fast", "n-a", "n-b"},
       "",
       4},
      {"a failed read", {"a", "fail", "b"}, 100, {"n-a"}, "error listing things: boom", -1},
      {"an object gone", {"a", "gone", "b"}, 100, {"n-a", "n-b"}, "", 3},
      {"the limit", {"a", "gone", "b", "c", "d"}, 2, {"n-a", "n-b"}, "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scripted s;
    Listing l = List(s, c.ids, true, c.limit);
    EXPECT_EQ(l.names, c.names);
    EXPECT_EQ(l.err.message(), c.err);
    EXPECT_EQ(l.more, c.err.empty() && c.names.size() < static_cast<size_t>(c.limit));
    if (c.reads >= 0) {
      EXPECT_EQ(s.reads(), c.reads);
    }
    for (size_t i = 0; i < l.states.size(); ++i)
      EXPECT_EQ(plugin::Field(l.states[i], "name"), Value(l.names[i].substr(2)));
  }
}

TEST(Lister, IdentifiersAloneNeedNoRead) {
  Scripted s;
  Listing l = List(s, {"fail", "gone"}, false, 100);
  EXPECT_EQ(l.names, (std::vector<std::string>{"n-fail", "n-gone"}));
  EXPECT_EQ(s.reads(), 0);
  EXPECT_FALSE(l.err);
  EXPECT_EQ(plugin::Field(l.states[1], "id"), Value("gone"));
  EXPECT_TRUE(plugin::Field(l.states[1], "name").is_null());
}

TEST(Lister, AnEndedContextEndsTheListing) {
  Scripted s;
  auto ctx = Context::WithCancel();
  ctx->Cancel();
  Listing l = List(s, {"a", "b"}, true, 100, ctx.get());
  EXPECT_TRUE(l.names.empty());
  EXPECT_FALSE(l.more);
  EXPECT_EQ(l.err.message().rfind("error listing things: operation interrupted", 0), 0u)
      << l.err.message();
  EXPECT_EQ(s.reads(), 0);
}

}  // namespace
}  // namespace korvaneombrix
