// List resources and generated configuration over the protocol.
#include "tests/plugin/feature_fixture.h"

#include <future>
#include <thread>

#include "plugin/list_resource.h"

namespace plugin::testing {
namespace {

// Lists keyed things and generates configuration through a provider server, checking both what
// arrives and what the lister did. Tests fill the store, and List then sends one request, drains
// the stream and returns the events with the final status. Problems such as a missing project or a
// failing page arrive as events carrying a diagnostic, while the status tells how the stream
// itself ended. The lister's counters live in the shared store and are read under its lock. Tests
// that change provider_ build a new server over it and call that one directly.
class ListTest : public FeatureServiceTest {
 protected:
  void SetUp() override {
    FeatureServiceTest::SetUp();
    list_type_ = ImpliedType(provider_->list_resources["test_keyed"]->schema, false);
  }
  struct Listing {
    std::vector<tfplugin5::ListResource::Event> events;
    grpc::Status status;
  };
  Listing List(const Value& cfg, bool include, int64_t limit) {
    grpc::ClientContext ctx;
    tfplugin5::ListResource::Request req;
    req.set_type_name("test_keyed");
    *req.mutable_config() = DV(cfg, list_type_);
    req.set_include_resource_object(include);
    req.set_limit(limit);
    Listing out;
    auto reader = stub_->ListResource(&ctx, req);
    tfplugin5::ListResource::Event ev;
    while (reader->Read(&ev)) out.events.push_back(ev);
    out.status = reader->Finish();
    return out;
  }
  Value ListConfig(Value project, Value page_size = Value()) {
    return Value(ValueMap{{"project", project}, {"page_size", page_size}});
  }
  std::pair<int, bool> ListerEnd() {
    std::lock_guard<std::mutex> lock(store_->mu);
    return {store_->list_emitted, store_->list_told_to_stop};
  }
  Type list_type_;
};

TEST_F(ListTest, SchemasCapabilityAndValidation) {
  grpc::ClientContext ctx;
  tfplugin5::GetProviderSchema::Response schema;
  ASSERT_TRUE(stub_->GetSchema(&ctx, {}, &schema).ok());
  ASSERT_EQ(schema.list_resource_schemas_size(), 1);
  const auto& b = schema.list_resource_schemas().at("test_keyed").block();
  ASSERT_EQ(b.attributes_size(), 2);
  // The checks go by position, with the attributes in the order of their names: page_size, then
  // project.
  EXPECT_EQ(b.attributes(0).name(), "page_size");
  EXPECT_TRUE(b.attributes(0).optional());
  EXPECT_FALSE(b.attributes(0).computed());
  EXPECT_TRUE(b.attributes(1).required());
  EXPECT_TRUE(schema.server_capabilities().generate_resource_config());

  // A list resource of a type without identity is not served.
  provider_->list_resources["test_thing"] = provider_->list_resources["test_keyed"];
  GrpcProviderServer fresh(provider_);
  grpc::ServerContext sctx;
  tfplugin5::GetProviderSchema::Response again;
  ASSERT_TRUE(fresh.GetSchema(&sctx, nullptr, &again).ok());
  // The same list resource is registered under both names, so the type's lack of an identity is
  // what keeps this one out.
  EXPECT_EQ(again.list_resource_schemas().count("test_thing"), 0u);

  // A page size of -1 is refused with one error and 3 passes. An unknown size passes too, as it
  // cannot be judged yet.
  for (const auto& [size, errors] :
       std::vector<std::pair<Value, int>>{{Value(-1), 1}, {Value(3), 0}, {Value::Unknown(), 0}}) {
    grpc::ClientContext vctx;
    tfplugin5::ValidateListResourceConfig::Request req;
    tfplugin5::ValidateListResourceConfig::Response resp;
    req.set_type_name("test_keyed");
    *req.mutable_config() = DV(ListConfig(Value("p1"), size), list_type_);
    ASSERT_TRUE(stub_->ValidateListResourceConfig(&vctx, req, &resp).ok());
    EXPECT_EQ(resp.diagnostics_size(), errors) << Diags(resp.diagnostics());
  }
}

TEST_F(ListTest, EventsOverSeveralPagesWithAndWithoutTheObject) {
  Configure();
  // Stored out of order, each with its own name as the note, so an object can be matched to its
  // event. The thing in p2 must not show up in the listing of p1.
  for (const char* n : {"e", "b", "d", "a", "c"}) PutKeyed("p1", n, {{"note", Value(n)}});
  PutKeyed("p2", "other");
  for (bool include : {true, false}) {
    // No page size is given, and the lister then takes two things a page, as the failing page in
    // the next test shows. Five things therefore need three pages: two, two and one.
    auto l = List(ListConfig(Value("p1")), include, 100);
    ASSERT_TRUE(l.status.ok()) << l.status.error_message();
    ASSERT_EQ(l.events.size(), 5u);
    std::string names;
    for (const auto& ev : l.events) {
      names += ev.display_name();
      EXPECT_EQ(ev.diagnostic_size(), 0) << Diags(ev.diagnostic());
      EXPECT_EQ(IdentityOf(ev.identity()), Ident("p1", ev.display_name(), "z1"));
      // The flag governs the object alone; the identity and the display name come either way.
      EXPECT_EQ(ev.has_resource_object(), include);
      if (include) {
        const Value obj = Keyed(ev.resource_object());
        EXPECT_EQ(Field(obj, "id"), Value("p1/" + ev.display_name()));
        EXPECT_EQ(Field(obj, "note"), Value(ev.display_name()));
        EXPECT_EQ(Field(obj, "status"), Value("READY"));
      }
    }
    // One string checks the order and the content together: a lost, repeated or foreign thing
    // would change it.
    EXPECT_EQ(names, "abcde");
  }
}

TEST_F(ListTest, LimitErrorsAndAnUnconfiguredProcess) {
  // An unconfigured provider answers one event with a diagnostic, not an empty list that would
  // look like a project without things.
  auto unconfigured = List(ListConfig(Value("p1")), false, 10);
  ASSERT_EQ(unconfigured.events.size(), 1u);
  EXPECT_EQ(unconfigured.events[0].diagnostic(0).summary(), "the provider has not been configured");

  Configure();
  for (const char* n : {"a", "b", "c", "d", "e"}) PutKeyed("p1", n);

  // The limit stops the lister; 0 lists nothing.
  auto limited = List(ListConfig(Value("p1")), false, 3);
  EXPECT_EQ(limited.events.size(), 3u);
  // The lister emitted exactly three and was told to stop, so the other two were never produced
  // and then dropped.
  EXPECT_EQ(ListerEnd(), std::make_pair(3, true));
  {
    std::lock_guard<std::mutex> lock(store_->mu);
    // No listing can count to -1, so finding it afterwards proves that nothing touched the
    // counter.
    store_->list_emitted = -1;
  }
  EXPECT_TRUE(List(ListConfig(Value("p1")), false, 0).events.empty());
  EXPECT_EQ(ListerEnd().first, -1);  // never called

  // A failure on the second page: the first page's results, then an event naming it.
  {
    std::lock_guard<std::mutex> lock(store_->mu);
    // Pages count from 0 here, so 1 is the second page, which the message below calls page 2.
    store_->fail_list_page = 1;
  }
  auto failed = List(ListConfig(Value("p1")), true, 100);
  // Two things from the first page, "a" and "b", plus the event for the failure.
  ASSERT_EQ(failed.events.size(), 3u);
  EXPECT_EQ(failed.events[1].display_name(), "b");
  const auto& last = failed.events[2];
  EXPECT_FALSE(last.has_identity());
  ASSERT_EQ(last.diagnostic_size(), 1);
  EXPECT_EQ(last.diagnostic(0).severity(), tfplugin5::Diagnostic::ERROR);
  EXPECT_EQ(last.diagnostic(0).summary(),
            "listing the keyed things of project \"p1\" failed at page 2: service unavailable");

  // An unknown project is an error event, not an empty list.
  auto missing = List(ListConfig(Value("missing-9")), false, 100);
  ASSERT_EQ(missing.events.size(), 1u);
  EXPECT_EQ(missing.events[0].diagnostic(0).summary(), "project \"missing-9\" not found");
}

// The host cancels the stream once it has read enough: the lister is told to stop paging.
TEST_F(ListTest, CancellationStopsTheLister) {
  Configure();
  const std::string big(16 * 1024, 'x');  // more than the transport holds unread
  // The names n1000 to n1199 have equal length and so sort in number order. At 16 KiB each, the
  // 200 notes come to 3200 KiB; with small notes the lister could finish before the cancel reached
  // it.
  for (int i = 0; i < 200; ++i)
    PutKeyed("p1", "n" + std::to_string(1000 + i), {{"note", Value(big)}});
  grpc::ClientContext ctx;
  tfplugin5::ListResource::Request req;
  req.set_type_name("test_keyed");
  *req.mutable_config() = DV(ListConfig(Value("p1"), Value(10)), list_type_);
  req.set_include_resource_object(true);
  // The limit lies well above the 200 things, so it cannot be what stops the lister.
  req.set_limit(1000);
  auto reader = stub_->ListResource(&ctx, req);
  tfplugin5::ListResource::Event ev;
  // One event is read first, which proves that the listing had begun before it is cancelled.
  ASSERT_TRUE(reader->Read(&ev));
  ctx.TryCancel();
  EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::CANCELLED);
  // Finish only ends the client's side. Without this wait the counters could be read while the
  // lister still runs and has not yet been told to stop.
  server_->Shutdown();  // waits for the listing to end
  server_.reset();
  const auto [emitted, told] = ListerEnd();
  EXPECT_TRUE(told);
  EXPECT_LT(emitted, 200);
}

TEST_F(ListTest, GeneratedConfigurationKeepsWhatAUserWrites) {
  // The rules differ so that the default shows: proto comes back null for "tcp" and stays for
  // "udp", while both ports stay.
  const Value rules(ValueList{Value(ValueMap{{"port", Value(80)}, {"proto", Value("tcp")}}),
                              Value(ValueMap{{"port", Value(81)}, {"proto", Value("udp")}})});
  // Each attribute tries one rule: size 5 is the default, note is a zero value, secret is
  // sensitive, status is computed. The zone may be picked by the service, yet it counts as a set
  // optional value and stays.
  const Value state = KeyedConfig({{"id", Value("p1/a")},
                                   {"project", Value("p1")},
                                   {"name", Value("a")},
                                   {"zone", Value("z1")},
                                   {"note", Value("")},
                                   {"size", Value(5)},
                                   {"secret", Value("s3cret")},
                                   {"status", Value("READY")},
                                   {"rule", rules}});
  auto generate = [&](const Value& st) {
    grpc::ClientContext ctx;
    tfplugin5::GenerateResourceConfig::Request req;
    tfplugin5::GenerateResourceConfig::Response resp;
    req.set_type_name("test_keyed");
    *req.mutable_state() = DV(st, keyed_type_);
    EXPECT_TRUE(stub_->GenerateResourceConfig(&ctx, req, &resp).ok());
    EXPECT_EQ(resp.diagnostics_size(), 0) << Diags(resp.diagnostics());
    return Keyed(resp.config());
  };
  // Required and set optional values stay; defaults, zero values, secrets, computed values and
  // `id` go; block elements follow the same rules.
  const Value want = KeyedConfig(
      {{"project", Value("p1")},
       {"name", Value("a")},
       {"zone", Value("z1")},
       {"rule", Value(ValueList{Value(ValueMap{{"port", Value(80)}, {"proto", Value()}}),
                                Value(ValueMap{{"port", Value(81)}, {"proto", Value("udp")}})})}});
  // The whole value is compared, so an attribute that should have gone but stayed fails the test
  // too.
  EXPECT_EQ(generate(state), want);

  // Only the size differs from the first state: 5 was dropped as the default, and 7 must stay.
  ValueMap with_size = state.as_map();
  with_size["size"] = Value(7);
  EXPECT_EQ(Field(generate(Value(with_size)), "size"), Value(7));

  // A type's own generator is used instead.
  provider_->resources["test_keyed"]->generate_config = [](const Value& st) -> Result<Value> {
    return Value(ValueMap{{"project", Field(st, "project")}, {"name", Value("renamed")}});
  };
  // The server behind stub_ was built before the generator was set, so a new one is made over the
  // changed provider.
  GrpcProviderServer own(provider_);
  grpc::ServerContext sctx;
  tfplugin5::GenerateResourceConfig::Request req;
  tfplugin5::GenerateResourceConfig::Response resp;
  req.set_type_name("test_keyed");
  *req.mutable_state() = DV(state, keyed_type_);
  ASSERT_TRUE(own.GenerateResourceConfig(&sctx, &req, &resp).ok());
  // The generator gave only two attributes, yet the answer decodes as a complete keyed
  // configuration, equal to the one KeyedConfig builds from the same two.
  EXPECT_EQ(Keyed(resp.config()),
            KeyedConfig({{"project", Value("p1")}, {"name", Value("renamed")}}));
}

}  // namespace
}  // namespace plugin::testing
