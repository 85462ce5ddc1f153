// The operation kit: the provider value unpacked once, record fields written with one error
// text, and prefixed errors that keep the service's answer.
#include "korvaneombrix/common/operation.h"

#include <gtest/gtest.h>

#include "plugin/virtual_clock.h"

namespace korvaneombrix {
namespace {

using plugin::Kind;
using plugin::ResourceData;
using plugin::Value;

// Both tests that build a ResourceData use this schema. It has no "nope" entry, and that absence
// is what makes a write to "nope" fail further down.
const plugin::SchemaMap kSchema = {
    {"name", {.type = Kind::String, .required = true, .description = "Name."}},
    {"count", {.type = Kind::Int, .computed = true, .description = "Count."}},
};

TEST(Operation, RunsWithTheConfiguredClientAndClockOrRefusesOnce) {
  plugin::VirtualClock clock;
  // Configured keeps only the address of the clock, so the clock has to outlive every operation
  // run with this value.
  auto configured = std::make_shared<Configured>(Configured{Client::NewClient(nullptr), &clock});
  Client* seen = nullptr;
  plugin::Clock* seen_clock = nullptr;
  // The lambdas below have empty capture lists, so they can reach only variables of static
  // storage. The pointers are assigned in separate statements because a static initialiser runs
  // once: a repeated run of this test would otherwise still write to the locals of the first run.
  static Client** out;
  static plugin::Clock** out_clock;
  out = &seen;
  out_clock = &seen_clock;
  plugin::CrudFunc read = Operation([](const Context*, ResourceData&, Client& c) -> base::Error {
    *out = &c;
    return {};
  });
  // The same wrapper takes a body with a fifth parameter for the clock. The clock that reaches it
  // is the one stored in Configured.
  plugin::CrudFunc wait =
      Operation([](const Context*, ResourceData&, Client&, plugin::Clock& k) -> base::Error {
        *out_clock = &k;
        return {};
      });
  ResourceData d(&kSchema, Value(), Value());
  EXPECT_FALSE(read(Context::Background(), d, configured));
  EXPECT_EQ(seen, configured->client.get());
  EXPECT_FALSE(wait(Context::Background(), d, configured));
  EXPECT_EQ(seen_clock, &clock);

  // Before configure, or with a value that holds no client: the body never runs.
  seen = nullptr;
  // The two refused values are an empty meta and a Configured whose client is null. `seen` was
  // reset just before, so a body that ran would show up as a non-null pointer.
  for (const plugin::Meta& meta :
       {plugin::Meta(), plugin::Meta(std::make_shared<Configured>(Configured{nullptr}))}) {
    EXPECT_EQ(read(Context::Background(), d, meta).message(),
              "the provider is not configured: no API client");
    EXPECT_EQ(seen, nullptr);
  }
  // An import body returns an ImportResult instead of a plain error, so the refusal has to arrive
  // in `err` while `data` stays empty.
  plugin::ImportFunc import =
      Operation([](const Context*, std::shared_ptr<ResourceData> d,
                   Client&) -> plugin::ImportResult { return std::vector{d}; });
  auto imported =
      import(Context::Background(), std::make_shared<ResourceData>(&kSchema, Value(), Value()),
             plugin::Meta());
  EXPECT_TRUE(imported.data.empty());
  EXPECT_EQ(imported.err.message(), "the provider is not configured: no API client");
}

TEST(SetFields, WritesInOrderAndNamesTheFirstFailure) {
  ResourceData d(&kSchema, Value(), Value());
  ASSERT_FALSE(SetFields(d, "thing (t1)", {{"name", "a"}, {"count", int64_t{3}}}));
  EXPECT_EQ(d.Get("name").as_string(), "a");
  EXPECT_EQ(d.Get("count").as_int(), 3);

  // The unknown field stands between two known ones: "name" goes from "a" to "b", "nope" fails,
  // and "count" keeps the 3 of the first call instead of becoming 4.
  base::Error e = SetFields(d, "thing (t1)", {{"name", "b"}, {"nope", "x"}, {"count", int64_t{4}}});
  ASSERT_TRUE(e);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test; the text after the colon is left open.
  EXPECT_EQ(e.message().rfind("error setting `nope` for thing (t1): ", 0), 0u) << e.message();
  EXPECT_EQ(d.Get("name").as_string(), "b");
  EXPECT_EQ(d.Get("count").as_int(), 3) << "nothing after the failure is written";
}

TEST(Prefixed, KeepsTheCauseAndItsDetail) {
  auto detail = std::make_shared<ErrorResponse>();
  detail->error_code = 404;
  const base::Error cause("GET x: 404", detail);
  const base::Error e = Prefixed("error reading thing (t1)", cause);
  EXPECT_EQ(e.message(), "error reading thing (t1): GET x: 404");
  // Shared pointers compare by address, so the very same detail object must come back out of the
  // prefixed error, not an equal copy.
  EXPECT_EQ(AsErrorResponse(e), detail);
}

}  // namespace
}  // namespace korvaneombrix
