// The provider service driven over a real in-process gRPC channel, the way the host drives it.
#include "plugin/grpc_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <thread>

#include <grpcpp/grpcpp.h>

#include "plugin/json_codec.h"
#include "plugin/msgpack_codec.h"
#include "plugin/type.h"
#include "tests/plugin/test_provider.h"

namespace plugin {
namespace {

using testing::MakeTestProvider;
using testing::TestStore;

// Runs the provider service behind an in-process gRPC channel and checks what the host would see
// at each stage: schema, validation, plan, apply, read, import, upgrade and stop. The helpers
// encode Values to msgpack, make one call and decode the answer, so that tests feed the planned
// state into an apply and the new state into the next read or plan. The store behind the provider
// is shared with the tests, which use it to look at the service's side and to inject failures.
// Most tests call Configure first, because resource operations are refused until then.
class ProviderServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The region is fixed because plans fill it in from the environment, and the key is cleared so
    // that nothing from the calling shell reaches the tests.
    setenv("KO_TEST_REGION", "us-east", 1);
    unsetenv("KO_TEST_API_KEY");
    store_ = std::make_shared<TestStore>();
    provider_ = MakeTestProvider(store_);
    service_ = std::make_unique<GrpcProviderServer>(provider_);
    grpc::ServerBuilder b;
    b.RegisterService(service_.get());
    server_ = b.BuildAndStart();
    // The server has no listening port; the stub reaches it through the in-process channel, with
    // real serialization but no network.
    stub_ = tfplugin5::Provider::NewStub(server_->InProcessChannel(grpc::ChannelArguments()));
    // The tests derive the wire types from the provider's own schemas. The implicit id has to be
    // added first, since the messages carry it.
    thing_schema_ = WithImplicitId(provider_->resources["test_thing"]->schema);
    thing_type_ = ImpliedType(thing_schema_, false);
    lookup_type_ =
        ImpliedType(WithImplicitId(provider_->data_sources["test_lookup"]->schema), false);
  }
  // Shutdown waits for running handlers, so none of them still uses the service or the store when
  // the members are destroyed.
  void TearDown() override { server_->Shutdown(); }

  tfplugin5::DynamicValue DV(const Value& v, const Type& t) {
    tfplugin5::DynamicValue dv;
    auto r = MsgpackEncode(v, t);
    // EXPECT is used here because gtest's fatal assertions work only in functions that return
    // void.
    EXPECT_TRUE(r.ok()) << r.err.message();
    dv.set_msgpack(r.value);
    return dv;
  }
  Value Thing(const tfplugin5::DynamicValue& dv) {
    auto r = MsgpackDecode(dv.msgpack(), thing_type_);
    EXPECT_TRUE(r.ok()) << r.err.message();
    return r.value;
  }
  // A config object of test_thing: every attribute null, blocks empty, then `set`.
  Value Config(ValueMap set) {
    ValueMap m;
    // An object on the wire needs its full key set, so the attributes that a test does not name
    // are sent as null. Blocks differ: one that is left out is an empty list, never null.
    for (const auto& [n, t] : thing_type_.attrs) m[n] = Value::Null();
    m["rule"] = Value(ValueList{});
    m["zone"] = Value(ValueList{});
    // The caller's values go in last and replace the nulls and empty lists.
    for (auto& [k, v] : set) m[k] = v;
    return Value(m);
  }
  static std::string Diags(const google::protobuf::RepeatedPtrField<tfplugin5::Diagnostic>& d) {
    std::string s;
    // One diagnostic reads "1:port out of range;", where 1 is the number of the ERROR severity.
    for (const auto& x : d) s += std::to_string(x.severity()) + ":" + x.summary() + ";";
    return s;
  }

  void Configure(const std::string& key = "k") {
    grpc::ClientContext ctx;
    tfplugin5::Configure::Request req;
    tfplugin5::Configure::Response resp;
    // The provider's own configuration has no implicit id, unlike resources and data sources.
    Type pt = ImpliedType(provider_->schema, false);
    *req.mutable_config() = DV(Value(ValueMap{{"api_key", Value(key)}}), pt);
    ASSERT_TRUE(stub_->Configure(&ctx, req, &resp).ok());
    ASSERT_EQ(resp.diagnostics_size(), 0) << Diags(resp.diagnostics());
  }

  void SetBeforeDelete(std::function<Error(const base::Context*)> fn) {
    // Delete handlers run on server threads, so the hook is replaced under the store's lock.
    std::lock_guard<std::mutex> lock(store_->mu);
    store_->before_delete = std::move(fn);
  }

  void Stop() {
    grpc::ClientContext ctx;
    tfplugin5::Stop::Request req;
    tfplugin5::Stop::Response resp;
    ASSERT_TRUE(stub_->Stop(&ctx, req, &resp).ok());
    EXPECT_EQ(resp.error(), "");
  }

  tfplugin5::PlanResourceChange::Response Plan(const Value& prior, const Value& config) {
    grpc::ClientContext ctx;
    tfplugin5::PlanResourceChange::Request req;
    tfplugin5::PlanResourceChange::Response resp;
    req.set_type_name("test_thing");
    *req.mutable_prior_state() = DV(prior, thing_type_);
    *req.mutable_config() = DV(config, thing_type_);
    *req.mutable_proposed_new_state() = DV(config, thing_type_);
    EXPECT_TRUE(stub_->PlanResourceChange(&ctx, req, &resp).ok());
    // A true flag would tell the host to tolerate plans that differ from the configuration; this
    // provider has to pass the strict checks.
    EXPECT_FALSE(resp.legacy_type_system());
    return resp;
  }

  tfplugin5::ApplyResourceChange::Response Apply(const Value& prior, const Value& planned,
                                                 const Value& config) {
    // A ClientContext serves a single call, so each helper makes its own. That also lets Apply run
    // on a second thread while the test calls Stop.
    grpc::ClientContext ctx;
    tfplugin5::ApplyResourceChange::Request req;
    tfplugin5::ApplyResourceChange::Response resp;
    req.set_type_name("test_thing");
    *req.mutable_prior_state() = DV(prior, thing_type_);
    *req.mutable_planned_state() = DV(planned, thing_type_);
    *req.mutable_config() = DV(config, thing_type_);
    EXPECT_TRUE(stub_->ApplyResourceChange(&ctx, req, &resp).ok());
    return resp;
  }

  Value Read(const Value& state, tfplugin5::ReadResource::Response* out = nullptr) {
    grpc::ClientContext ctx;
    tfplugin5::ReadResource::Request req;
    tfplugin5::ReadResource::Response resp;
    req.set_type_name("test_thing");
    req.set_private_("{\"k\":1}");
    *req.mutable_current_state() = DV(state, thing_type_);
    EXPECT_TRUE(stub_->ReadResource(&ctx, req, &resp).ok());
    // The private bytes belong to the host and must come back unchanged, on a failed read as well.
    EXPECT_EQ(resp.private_(), "{\"k\":1}");
    if (out) *out = resp;
    // The new state is decoded even when the read reports an error, so a failed read must still
    // answer a well-formed state.
    return Thing(resp.new_state());
  }

  // Plans and applies a create of `config`; returns the new state.
  Value Create(const Value& config) {
    auto plan = Plan(Value::Null(), config);
    EXPECT_EQ(plan.diagnostics_size(), 0) << Diags(plan.diagnostics());
    auto applied = Apply(Value::Null(), Thing(plan.planned_state()), config);
    EXPECT_EQ(applied.diagnostics_size(), 0) << Diags(applied.diagnostics());
    return Thing(applied.new_state());
  }

  // Every value known in `planned` is the same in `result` (the host's apply check).
  static void ExpectConsistent(const Value& planned, const Value& result, const std::string& at) {
    // An unknown promises nothing, so whatever the apply returned is acceptable here.
    if (planned.is_unknown()) return;
    if (planned.kind() == Value::Kind::Map && result.kind() == Value::Kind::Map) {
      for (const auto& [k, v] : planned.as_map())
        ExpectConsistent(v, result.as_map().at(k), at + "." + k);
      return;
    }
    // Sets are held as lists, so both sides are sorted before comparing: a plan with ["bb", "a"]
    // matches a state with ["a", "bb"]. This has to come before the plain comparison at the end,
    // which would fail on the order.
    if (at.ends_with(".tags")) {  // a set: order carries no meaning
      auto a = planned.as_list(), b = result.as_list();
      auto by_text = [](const Value& x, const Value& y) { return x.as_string() < y.as_string(); };
      std::sort(a.begin(), a.end(), by_text);
      std::sort(b.begin(), b.end(), by_text);
      EXPECT_EQ(Value(a), Value(b)) << at;
      return;
    }
    // Only lists holding an unknown are walked element by element. In a rule with port 80 and an
    // unknown rule_id, the port must match and the id may be anything. Lists that are wholly known
    // fall through to plain equality.
    if (planned.kind() == Value::Kind::List && result.kind() == Value::Kind::List &&
        planned.contains_unknown()) {
      // Stops before the loop can index past the end of a shorter result.
      ASSERT_EQ(planned.as_list().size(), result.as_list().size()) << at;
      for (size_t i = 0; i < planned.as_list().size(); ++i)
        ExpectConsistent(planned.as_list()[i], result.as_list()[i], at + "." + std::to_string(i));
      return;
    }
    EXPECT_EQ(planned, result) << at;
  }

  std::shared_ptr<TestStore> store_;
  std::shared_ptr<Provider> provider_;
  // Declared before server_, so the server is destroyed first and never points to a dead service.
  std::unique_ptr<GrpcProviderServer> service_;
  std::unique_ptr<grpc::Server> server_;
  std::unique_ptr<tfplugin5::Provider::Stub> stub_;
  SchemaMap thing_schema_;
  Type thing_type_, lookup_type_;
};

// Returns null when the block has no such attribute. The pointer leads into the response and is
// valid only as long as that lives.
const tfplugin5::Schema::Attribute* FindAttr(const tfplugin5::Schema::Block& b,
                                             const std::string& n) {
  for (const auto& a : b.attributes())
    if (a.name() == n) return &a;
  return nullptr;
}

TEST_F(ProviderServiceTest, SchemaPresentsKindsFlagsAndBlocks) {
  grpc::ClientContext ctx;
  tfplugin5::GetProviderSchema::Response resp;
  ASSERT_TRUE(stub_->GetSchema(&ctx, {}, &resp).ok());
  ASSERT_EQ(resp.diagnostics_size(), 0);

  const auto& prov = resp.provider().block();
  ASSERT_NE(FindAttr(prov, "api_key"), nullptr);
  EXPECT_TRUE(FindAttr(prov, "api_key")->optional());  // required with an environment default
  EXPECT_FALSE(FindAttr(prov, "api_key")->required());
  EXPECT_EQ(FindAttr(prov, "api_key")->description(), "The API key");
  EXPECT_EQ(FindAttr(prov, "id"), nullptr);

  const auto& b = resp.resource_schemas().at("test_thing").block();
  struct Want {
    const char* name;
    const char* type;
    bool required, optional, computed;
  };
  // The types are compared as the JSON text sent to the host, so "\"string\"" includes its quotes.
  const Want wants[] = {
      {"id", "\"string\"", false, true, true},
      {"name", "\"string\"", true, false, false},
      {"size", "\"number\"", false, true, true},  // a default is planned, so computed
      {"region", "\"string\"", false, true, true},
      {"comment", "\"string\"", false, true, false},
      {"status", "\"string\"", false, false, true},
      {"tags", "[\"set\",\"string\"]", false, true, false},
      {"settings", "[\"map\",\"string\"]", false, true, false},
      {"enabled", "\"bool\"", false, true, false},
      // Optional+computed nested lists and sets are attributes, so leaving them out is valid.
      {"grant", R"(["list",["object",{"db":"string","role":"string","scope":"string"}]])", false,
       true, true},
      {"label", R"(["set",["object",{"key":"string","value":"string"}]])", false, true, true},
  };
  for (const auto& w : wants) {
    const auto* a = FindAttr(b, w.name);
    ASSERT_NE(a, nullptr) << w.name;
    EXPECT_EQ(a->type(), w.type) << w.name;
    EXPECT_EQ(a->required(), w.required) << w.name;
    EXPECT_EQ(a->optional(), w.optional) << w.name;
    EXPECT_EQ(a->computed(), w.computed) << w.name;
  }
  EXPECT_TRUE(FindAttr(b, "secret")->sensitive());
  // Only "rule" and "zone" are real nested blocks; "grant" and "label" are in the attribute table
  // above.
  ASSERT_EQ(b.block_types_size(), 2);
  for (const auto& nb : b.block_types()) {
    EXPECT_EQ(nb.nesting(), nb.type_name() == "rule" ? tfplugin5::Schema::NestedBlock::LIST
                                                     : tfplugin5::Schema::NestedBlock::SET);
    EXPECT_EQ(nb.min_items(), 0);
    // The implicit id belongs to the top level of a resource, not to its nested blocks.
    EXPECT_EQ(FindAttr(nb.block(), "id"), nullptr);
    if (nb.type_name() == "rule") {
      EXPECT_EQ(nb.block().description(), "A firewall rule");
    }
  }
  const auto& ds = resp.data_source_schemas().at("test_lookup").block();
  ASSERT_NE(FindAttr(ds, "results"), nullptr);
  EXPECT_EQ(FindAttr(ds, "results")->type(),
            R"(["list",["object",{"id":"string","size":"number"}]])");
  EXPECT_TRUE(FindAttr(ds, "results")->computed());
  EXPECT_TRUE(FindAttr(ds, "id")->computed());
}

TEST_F(ProviderServiceTest, ValidateReportsValidatorErrorsWithPaths) {
  auto validate = [&](const Value& cfg) {
    grpc::ClientContext ctx;
    tfplugin5::ValidateResourceTypeConfig::Request req;
    tfplugin5::ValidateResourceTypeConfig::Response resp;
    req.set_type_name("test_thing");
    *req.mutable_config() = DV(cfg, thing_type_);
    EXPECT_TRUE(stub_->ValidateResourceTypeConfig(&ctx, req, &resp).ok());
    return resp;
  };
  auto resp = validate(
      Config({{"name", Value("a")},
              {"comment", Value("bad")},
              {"settings", Value(ValueMap{{"enabled", Value("maybe")}})},
              {"rule", Value(ValueList{Value(ValueMap{
                           {"port", Value(0)}, {"protocol", Value()}, {"rule_id", Value()}})})}}));
  // Two diagnostics, not three: "maybe" under the settings key "enabled" draws none, although an
  // attribute of the resource has the same name.
  ASSERT_EQ(resp.diagnostics_size(), 2) << Diags(resp.diagnostics());
  EXPECT_EQ(resp.diagnostics(0).severity(), tfplugin5::Diagnostic::ERROR);
  EXPECT_EQ(resp.diagnostics(0).summary(), "comment must not be bad");
  EXPECT_EQ(resp.diagnostics(0).attribute().steps(0).attribute_name(), "comment");
  EXPECT_EQ(resp.diagnostics(1).summary(), "port out of range");
  // The path rule, 0, port leads the host to the exact element. The reference points into resp,
  // which is assigned again further down, so it is used only before that.
  const auto& steps = resp.diagnostics(1).attribute().steps();
  ASSERT_EQ(steps.size(), 3);
  EXPECT_EQ(steps[0].attribute_name(), "rule");
  EXPECT_EQ(steps[1].element_key_int(), 0);
  EXPECT_EQ(steps[2].attribute_name(), "port");

  // Validators run inside the elements of list-of-object attributes too.
  const Value bad_grant(ValueMap{{"role", Value("bad")}, {"db", Value()}, {"scope", Value()}});
  resp = validate(Config({{"name", Value("a")}, {"grant", Value(ValueList{bad_grant})}}));
  ASSERT_EQ(resp.diagnostics_size(), 1) << Diags(resp.diagnostics());
  EXPECT_EQ(resp.diagnostics(0).summary(), "role must not be bad");
  const auto& gsteps = resp.diagnostics(0).attribute().steps();
  ASSERT_EQ(gsteps.size(), 3);
  EXPECT_EQ(gsteps[0].attribute_name(), "grant");
  EXPECT_EQ(gsteps[1].element_key_int(), 0);
  EXPECT_EQ(gsteps[2].attribute_name(), "role");

  // Unknown values are skipped; warnings are warnings.
  resp = validate(Config({{"name", Value::Unknown()}, {"comment", Value::Unknown()}}));
  EXPECT_EQ(resp.diagnostics_size(), 0);
  resp = validate(Config({{"name", Value("a")}, {"comment", Value("meh")}}));
  ASSERT_EQ(resp.diagnostics_size(), 1);
  EXPECT_EQ(resp.diagnostics(0).severity(), tfplugin5::Diagnostic::WARNING);
}

TEST_F(ProviderServiceTest, BadRequestsAnswerErrorDiagnostics) {
  {
    grpc::ClientContext ctx;
    tfplugin5::ValidateResourceTypeConfig::Request req;
    tfplugin5::ValidateResourceTypeConfig::Response resp;
    req.set_type_name("test_nope");
    // The call itself succeeds even for an unknown resource type, because errors travel in the
    // diagnostics and not in the gRPC status.
    ASSERT_TRUE(stub_->ValidateResourceTypeConfig(&ctx, req, &resp).ok());
    ASSERT_EQ(resp.diagnostics_size(), 1);
    EXPECT_EQ(resp.diagnostics(0).severity(), tfplugin5::Diagnostic::ERROR);
  }
  {
    grpc::ClientContext ctx;
    tfplugin5::PlanResourceChange::Request req;
    tfplugin5::PlanResourceChange::Response resp;
    req.set_type_name("test_thing");
    // The configuration announces five entries and ends inside the first key. The proposed state
    // is well-formed, {"name": "x"}, but lacks the other attributes.
    req.mutable_config()->set_msgpack(std::string("\x85\xa1", 2));
    req.mutable_proposed_new_state()->set_msgpack(std::string("\x81\xa4name\xa1x", 8));
    ASSERT_TRUE(stub_->PlanResourceChange(&ctx, req, &resp).ok());
    // Both messages are bad, so the count is left open and only the presence of an error is fixed.
    EXPECT_GE(resp.diagnostics_size(), 1);
    EXPECT_EQ(resp.diagnostics(0).severity(), tfplugin5::Diagnostic::ERROR);
  }
  {
    // Resource operations before Configure fail cleanly instead of using a missing client.
    tfplugin5::ReadResource::Response resp;
    Read(Config({{"id", Value("t-1")}, {"name", Value("a")}}), &resp);
    ASSERT_EQ(resp.diagnostics_size(), 1);
    EXPECT_EQ(resp.diagnostics(0).summary(), "the provider has not been configured");
  }
  {
    grpc::ClientContext ctx;
    tfplugin5::Configure::Request req;
    tfplugin5::Configure::Response resp;
    *req.mutable_config() =
        DV(Value(ValueMap{{"api_key", Value("reject")}}), ImpliedType(provider_->schema, false));
    ASSERT_TRUE(stub_->Configure(&ctx, req, &resp).ok());
    ASSERT_EQ(resp.diagnostics_size(), 1);
    EXPECT_EQ(resp.diagnostics(0).summary(), "invalid api key");
  }
}

TEST_F(ProviderServiceTest, CreateNoOpUpdateReplaceReadImportDelete) {
  Configure();
  // The null protocol and rule_id let the plan show a default and a computed value inside a block
  // element.
  const Value rule(
      ValueList{Value(ValueMap{{"port", Value(80)}, {"protocol", Value()}, {"rule_id", Value()}})});
  const Value zone(ValueList{Value(ValueMap{{"zone_name", Value("z1")}, {"nodes", Value()}})});
  Value cfg = Config({{"name", Value("alpha")},
                      {"version", Value("V1")},
                      {"tags", Value(ValueList{Value("bb"), Value("a")})},
                      {"rule", rule},
                      {"zone", zone},
                      {"settings", Value(ValueMap{{"level", Value("3")}})},
                      {"secret", Value("s3")}});

  // Create: computed values unknown, defaults and environment defaults filled in.
  auto plan = Plan(Value::Null(), cfg);
  ASSERT_EQ(plan.diagnostics_size(), 0) << Diags(plan.diagnostics());
  Value planned = Thing(plan.planned_state());
  const auto& pm = planned.as_map();
  EXPECT_TRUE(pm.at("id").is_unknown());
  EXPECT_TRUE(pm.at("status").is_unknown());
  EXPECT_EQ(pm.at("size"), Value(10));
  EXPECT_EQ(pm.at("region"), Value("us-east"));
  EXPECT_EQ(pm.at("version"), Value("V1"));  // as written; the service stores "v1"
  EXPECT_TRUE(pm.at("comment").is_null());
  EXPECT_EQ(pm.at("rule").as_list()[0].as_map().at("protocol"), Value("tcp"));
  EXPECT_TRUE(pm.at("rule").as_list()[0].as_map().at("rule_id").is_unknown());
  EXPECT_TRUE(pm.at("zone").as_list()[0].as_map().at("nodes").is_unknown());
  EXPECT_EQ(plan.requires_replace_size(), 0);

  auto applied = Apply(Value::Null(), planned, cfg);
  ASSERT_EQ(applied.diagnostics_size(), 0) << Diags(applied.diagnostics());
  EXPECT_FALSE(applied.legacy_type_system());
  Value state = Thing(applied.new_state());
  // Every unknown of the plan must be settled by the end of an apply; the host accepts none in a
  // stored state.
  ASSERT_FALSE(state.contains_unknown());
  ExpectConsistent(planned, state, "create");
  EXPECT_EQ(state.as_map().at("id"), Value("t-1"));
  EXPECT_EQ(state.as_map().at("status"), Value("READY"));
  EXPECT_TRUE(state.as_map().at("comment").is_null());  // read wrote "", the plan said null
  EXPECT_EQ(state.as_map().at("zone").as_list()[0].as_map().at("nodes"), Value(3));
  // The set is stored in set-to-list order: key "1111" ("a") before "2222" ("bb").
  EXPECT_EQ(state.as_map().at("tags"), Value(ValueList{Value("a"), Value("bb")}));

  // Refresh and a second plan change nothing.
  Value refreshed = Read(state);
  EXPECT_EQ(refreshed, state);
  auto again = Plan(refreshed, cfg);
  EXPECT_EQ(again.diagnostics_size(), 0);
  EXPECT_EQ(Thing(again.planned_state()), refreshed);
  // The bytes are compared as well as the values, so even a different encoding of the same state
  // would show up.
  EXPECT_EQ(again.planned_state().msgpack(), DV(refreshed, thing_type_).msgpack());
  EXPECT_EQ(again.requires_replace_size(), 0);

  EXPECT_EQ(state.as_map().at("version"), Value("V1"));  // the answer means what was written

  // Another spelling alone: an update that sends nothing and records the spelling.
  Value respelled_cfg = cfg;
  {
    ValueMap m = respelled_cfg.as_map();
    m["version"] = Value("v1");
    respelled_cfg = Value(m);
  }
  // "V1" and "v1" mean the same to the service, so the plan takes the new spelling but leaves the
  // status known. Treating it as a real change would have turned the status unknown.
  auto respell = Plan(refreshed, respelled_cfg);
  ASSERT_EQ(respell.diagnostics_size(), 0) << Diags(respell.diagnostics());
  EXPECT_EQ(respell.requires_replace_size(), 0);
  Value respelled = Thing(respell.planned_state());
  EXPECT_EQ(respelled.as_map().at("version"), Value("v1"));
  EXPECT_EQ(respelled.as_map().at("status"), Value("READY"));  // nothing the service would change
  auto rapplied = Apply(refreshed, respelled, respelled_cfg);
  ASSERT_EQ(rapplied.diagnostics_size(), 0) << Diags(rapplied.diagnostics());
  EXPECT_EQ(Thing(rapplied.new_state()), respelled);
  // An update that reached the service would have left "UPDATED" here, as the one below does.
  EXPECT_EQ(store_->Object("t-1").at("status"), Value("READY"));  // no update ran

  // Update of a plain attribute: computed-only values that declare it are decided again, `id`
  // stays.
  Value cfg2 = Config({{"name", Value("alpha")},
                       {"version", Value("v1")},
                       {"comment", Value("hi")},
                       {"tags", Value(ValueList{Value("a"), Value("bb")})},
                       {"rule", rule},
                       {"zone", zone},
                       {"settings", Value(ValueMap{{"level", Value("3")}})},
                       {"secret", Value("s3")}});
  auto up = Plan(refreshed, cfg2);
  ASSERT_EQ(up.diagnostics_size(), 0) << Diags(up.diagnostics());
  EXPECT_EQ(up.requires_replace_size(), 0);
  Value uplanned = Thing(up.planned_state());
  EXPECT_EQ(uplanned.as_map().at("id"), Value("t-1"));
  EXPECT_TRUE(uplanned.as_map().at("status").is_unknown());
  EXPECT_EQ(uplanned.as_map().at("zone"), refreshed.as_map().at("zone"));  // unchanged element kept
  // The rule did not change, so its computed rule_id keeps the prior value and is not planned as
  // unknown.
  EXPECT_EQ(uplanned.as_map().at("rule").as_list()[0].as_map().at("rule_id"), Value("r-80"));
  auto upd = Apply(refreshed, uplanned, cfg2);
  ASSERT_EQ(upd.diagnostics_size(), 0) << Diags(upd.diagnostics());
  Value updated = Thing(upd.new_state());
  ExpectConsistent(uplanned, updated, "update");
  EXPECT_EQ(updated.as_map().at("status"), Value("UPDATED"));

  // A forced attribute: replacement of name and id, planned as a new object.
  Value cfg3 = Config({{"name", Value("beta")}, {"rule", rule}, {"zone", zone}});
  auto rep = Plan(updated, cfg3);
  ASSERT_EQ(rep.diagnostics_size(), 0) << Diags(rep.diagnostics());
  std::vector<std::string> paths;
  for (const auto& p : rep.requires_replace()) paths.push_back(p.steps(0).attribute_name());
  // The id is listed along with the name because a replacement gets a new identifier.
  EXPECT_EQ(paths, (std::vector<std::string>{"name", "id"}));
  EXPECT_TRUE(Thing(rep.planned_state()).as_map().at("id").is_unknown());

  // Import by identifier, then read fills in the rest.
  {
    grpc::ClientContext ctx;
    tfplugin5::ImportResourceState::Request req;
    tfplugin5::ImportResourceState::Response resp;
    req.set_type_name("test_thing");
    req.set_id("t-1");
    ASSERT_TRUE(stub_->ImportResourceState(&ctx, req, &resp).ok());
    ASSERT_EQ(resp.diagnostics_size(), 0) << Diags(resp.diagnostics());
    ASSERT_EQ(resp.imported_resources_size(), 1);
    EXPECT_EQ(resp.imported_resources(0).type_name(), "test_thing");
    Value imported = Thing(resp.imported_resources(0).state());
    EXPECT_EQ(imported.as_map().at("id"), Value("t-1"));
    // Before the first read an imported object knows little more than its id, yet its blocks must
    // already be empty lists and not null.
    EXPECT_TRUE(imported.as_map().at("rule").as_list().empty());
    Value read = Read(imported);
    EXPECT_EQ(read.as_map().at("comment"), Value("hi"));
    EXPECT_EQ(read.as_map().at("settings"), Value(ValueMap{{"level", Value("3")}}));
  }

  // Delete returns null; a read of a vanished object returns null.
  auto del = Apply(updated, Value::Null(), Value::Null());
  ASSERT_EQ(del.diagnostics_size(), 0);
  EXPECT_TRUE(Thing(del.new_state()).is_null());
  // The old state names an object that no longer exists. The null answer tells the host to plan it
  // anew, and it is not an error.
  EXPECT_TRUE(Read(updated).is_null());
}

Value Grant(const char* role, const char* db, Value scope) {
  return Value(ValueMap{{"role", Value(role)}, {"db", Value(db)}, {"scope", std::move(scope)}});
}

TEST_F(ProviderServiceTest, OptionalComputedNestedListsFollowConfigOrKeepServiceValues) {
  Configure();
  // Created without grants or labels: unknown in the plan, the service's own stored.
  const Value cfg = Config({{"name", Value("alpha")}});
  auto plan = Plan(Value::Null(), cfg);
  ASSERT_EQ(plan.diagnostics_size(), 0) << Diags(plan.diagnostics());
  Value planned = Thing(plan.planned_state());
  EXPECT_TRUE(planned.as_map().at("grant").is_unknown());
  EXPECT_TRUE(planned.as_map().at("label").is_unknown());
  auto applied = Apply(Value::Null(), planned, cfg);
  ASSERT_EQ(applied.diagnostics_size(), 0) << Diags(applied.diagnostics());
  const Value state = Thing(applied.new_state());
  EXPECT_EQ(state.as_map().at("grant"), Value(ValueList{Grant("reader", "admin", Value(""))}));
  EXPECT_EQ(state.as_map().at("label").as_list().size(), 1u);

  // Still left out: the plan is the prior exactly.
  auto again = Plan(state, cfg);
  ASSERT_EQ(again.diagnostics_size(), 0) << Diags(again.diagnostics());
  // Grants that the configuration leaves out are not a request to remove them; the plan repeats
  // the service's values byte for byte.
  EXPECT_EQ(again.planned_state().msgpack(), DV(state, thing_type_).msgpack());

  // Written with nested values left null, which the service reads back as "":
  // the plan is the configuration exactly and the apply result equals it.
  const Value grants(ValueList{Grant("writer", "app", Value()), Grant("reader", "logs", Value())});
  const Value labels(ValueList{Value(ValueMap{{"key", Value("team")}, {"value", Value()}})});
  const Value cfg2 = Config({{"name", Value("alpha")}, {"grant", grants}, {"label", labels}});
  auto up = Plan(state, cfg2);
  ASSERT_EQ(up.diagnostics_size(), 0) << Diags(up.diagnostics());
  EXPECT_EQ(up.requires_replace_size(), 0);
  const Value uplanned = Thing(up.planned_state());
  EXPECT_EQ(uplanned.as_map().at("grant"), grants);
  EXPECT_EQ(uplanned.as_map().at("label"), labels);
  auto upd = Apply(state, uplanned, cfg2);
  ASSERT_EQ(upd.diagnostics_size(), 0) << Diags(upd.diagnostics());
  const Value updated = Thing(upd.new_state());
  ExpectConsistent(uplanned, updated, "update");
  EXPECT_EQ(updated.as_map().at("grant"), grants);
  EXPECT_EQ(updated.as_map().at("label"), labels);
  // The service really has "", so the null in the state comes from the provider keeping the
  // planned form of an equal value.
  EXPECT_EQ(store_->Object("t-1")["grant"].as_list()[0].as_map().at("scope"), Value(""));

  // A refresh keeps the planned nulls, and planning again is a no-op.
  const Value refreshed = Read(updated);
  EXPECT_EQ(refreshed, updated);
  EXPECT_EQ(Thing(Plan(refreshed, cfg2).planned_state()), refreshed);

  // A prior holding "" where the configuration has null (as after an import)
  // reads the same, so the plan keeps the prior.
  ValueMap imported = refreshed.as_map();
  imported["grant"] =
      Value(ValueList{Grant("writer", "app", Value("")), Grant("reader", "logs", Value(""))});
  // The comparison works in this direction too: the prior keeps its "" and the plan does not swap
  // it for the null in the configuration, which would show a change with no effect.
  EXPECT_EQ(Thing(Plan(Value(imported), cfg2).planned_state()), Value(imported));

  // Every grant and label removed from the configuration: the service's stay, no change.
  EXPECT_EQ(Thing(Plan(refreshed, cfg).planned_state()), refreshed);
}

TEST_F(ProviderServiceTest, FailedCreateAfterIdKeepsPartialObject) {
  Configure();
  // The store hands out the identifier and then fails, like a create whose wait for completion
  // breaks off.
  store_->fail_create_after_id = true;
  Value cfg = Config({{"name", Value("alpha")}});
  auto plan = Plan(Value::Null(), cfg);
  auto applied = Apply(Value::Null(), Thing(plan.planned_state()), cfg);
  ASSERT_EQ(applied.diagnostics_size(), 1);
  EXPECT_EQ(applied.diagnostics(0).summary(), "error waiting for thing: boom");
  Value st = Thing(applied.new_state());
  // Losing the object here would orphan it: the service has it under t-1 and the host would no
  // longer know. The state must therefore be stored although the apply reports an error.
  ASSERT_FALSE(st.is_null());
  EXPECT_EQ(st.as_map().at("id"), Value("t-1"));
  EXPECT_FALSE(st.contains_unknown());  // the status the create never set is null, not unknown
  EXPECT_TRUE(st.as_map().at("status").is_null());
}

// Stop ends the operations under way with the interruption, each keeping the state it was
// given; operations that arrive after the answer to Stop run normally, after every Stop.
TEST_F(ProviderServiceTest, StopInterruptsWhatRunsAndLaterOperationsRun) {
  Configure();
  Value cfg = Config({{"name", Value("alpha")}});
  Value state = Create(cfg);
  ASSERT_FALSE(state.is_null());
  std::promise<void> started;
  // Runs on the server's thread inside the delete. It reports that the delete has started, then
  // blocks until the context is cancelled and hands back the context's error, so the object is not
  // removed.
  SetBeforeDelete([&](const base::Context* ctx) {
    started.set_value();
    std::promise<void> cancelled;
    // The scope is declared after the promise and so ends before it, which keeps the callback from
    // touching a dead promise.
    base::CancelScope scope(ctx, [&] { cancelled.set_value(); });
    // The limit turns a cancellation that never comes into a failed check and not into a hang.
    cancelled.get_future().wait_for(std::chrono::seconds(60));
    return ctx->Err();
  });
  tfplugin5::ApplyResourceChange::Response deleted;
  std::thread del([&] { deleted = Apply(state, Value::Null(), Value::Null()); });
  // Stop must find the delete running, so the test waits for the hook first. The outcome is kept
  // in a variable because a fatal assertion here would return with the thread unjoined, and
  // destroying a joinable std::thread ends the process.
  const bool under_way =
      started.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  Stop();
  // The answer is written by the other thread and may be read only after the join.
  del.join();
  // The hook refers to the local promise, and setting that a second time would throw, so it must
  // be gone before the delete further down.
  SetBeforeDelete(nullptr);
  ASSERT_TRUE(under_way);
  ASSERT_EQ(deleted.diagnostics_size(), 1);
  EXPECT_EQ(deleted.diagnostics(0).summary(),
            "operation interrupted: the host asked the provider to stop");
  EXPECT_EQ(Thing(deleted.new_state()), state);
  EXPECT_FALSE(store_->Object("t-1").empty());

  // Two rounds show that a Stop on an idle provider leaves no mark, whether it is the first or a
  // repeated one.
  for (int round = 0; round < 2; ++round) {
    tfplugin5::ReadResource::Response read;
    EXPECT_EQ(Read(state, &read), state);
    EXPECT_EQ(read.diagnostics_size(), 0) << Diags(read.diagnostics());
    Stop();  // nothing under way: later calls are not affected
  }
  auto again = Apply(state, Value::Null(), Value::Null());
  EXPECT_EQ(again.diagnostics_size(), 0) << Diags(again.diagnostics());
  EXPECT_TRUE(Thing(again.new_state()).is_null());
  EXPECT_TRUE(store_->Object("t-1").empty());
  EXPECT_FALSE(Create(cfg).is_null());
}

TEST_F(ProviderServiceTest, UpgradeDropsOldAttributesAndIsIdempotent) {
  Configure();
  auto upgrade = [&](const std::string& json) {
    grpc::ClientContext ctx;
    tfplugin5::UpgradeResourceState::Request req;
    tfplugin5::UpgradeResourceState::Response resp;
    req.set_type_name("test_thing");
    req.mutable_raw_state()->set_json(json);
    EXPECT_TRUE(stub_->UpgradeResourceState(&ctx, req, &resp).ok());
    return resp;
  };
  // This state lacks the rule, zone and label entries, has a "gone" attribute that the schema does
  // not know, and leaves the scope out of its grant.
  auto r = upgrade(
      R"({"id":"t-9","name":"n","size":12,"gone":"x","tags":["a"],"grant":[{"role":"r","db":"d"}]})");
  ASSERT_EQ(r.diagnostics_size(), 0) << Diags(r.diagnostics());
  Value v = Thing(r.upgraded_state());
  EXPECT_EQ(v.as_map().at("size"), Value(12));
  EXPECT_TRUE(v.as_map().at("rule").as_list().empty());  // missing block: empty, not null
  EXPECT_TRUE(v.as_map().at("label").is_null());         // missing attribute: null
  // Stored as a block list, read as the list-of-object attribute.
  EXPECT_EQ(v.as_map().at("grant"), Value(ValueList{Grant("r", "d", Value())}));
  EXPECT_FALSE(v.as_map().count("gone"));

  // Upgrading the upgraded state again gives the same value.
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [k, x] : v.as_map()) {
    if (x.is_null()) continue;
    if (x.kind() == Value::Kind::String) j[k] = x.as_string();
    if (x.kind() == Value::Kind::Int) j[k] = x.as_int();
    if (x.kind() == Value::Kind::List && k == "tags") j[k] = nlohmann::json::array({"a"});
    if (x.kind() == Value::Kind::List && k != "tags") j[k] = nlohmann::json::array();
  }
  // The loop reduced the grant to an empty array; its element is restored here, again without a
  // scope.
  j["grant"] = nlohmann::json::parse(R"([{"role":"r","db":"d"}])");
  auto r2 = upgrade(j.dump());
  EXPECT_EQ(r2.upgraded_state().msgpack(), r.upgraded_state().msgpack());

  auto flat = [&] {
    grpc::ClientContext ctx;
    tfplugin5::UpgradeResourceState::Request req;
    tfplugin5::UpgradeResourceState::Response resp;
    req.set_type_name("test_thing");
    (*req.mutable_raw_state()->mutable_flatmap())["id"] = "x";
    EXPECT_TRUE(stub_->UpgradeResourceState(&ctx, req, &resp).ok());
    return resp;
  }();
  ASSERT_EQ(flat.diagnostics_size(), 1);
  EXPECT_EQ(flat.diagnostics(0).severity(), tfplugin5::Diagnostic::ERROR);
  // Broken JSON is also answered with a diagnostic, while the call itself succeeds.
  EXPECT_EQ(upgrade("{broken").diagnostics_size(), 1);
}

TEST_F(ProviderServiceTest, DataSourceReadIsWhollyKnown) {
  Configure();
  // Gives the lookup an object to find; its size is left out and becomes the default of 10, which
  // the result below shows.
  Create(Config({{"name", Value("alpha")}}));
  grpc::ClientContext ctx;
  tfplugin5::ReadDataSource::Request req;
  tfplugin5::ReadDataSource::Response resp;
  req.set_type_name("test_lookup");
  *req.mutable_config() =
      DV(Value(ValueMap{{"name", Value("alpha")}, {"id", Value()}, {"results", Value()}}),
         lookup_type_);
  ASSERT_TRUE(stub_->ReadDataSource(&ctx, req, &resp).ok());
  ASSERT_EQ(resp.diagnostics_size(), 0) << Diags(resp.diagnostics());
  auto st = MsgpackDecode(resp.state().msgpack(), lookup_type_);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(st.value.as_map().at("id"), Value("lookup-alpha"));
  EXPECT_EQ(st.value.as_map().at("results"),
            Value(ValueList{Value(ValueMap{{"id", Value("t-1")}, {"size", Value(10)}})}));
}

}  // namespace
}  // namespace plugin
