// Write-only attributes through the protocol: declared to the host, read by create and update
// from the configuration only, null in every answer, resent by a version, refused on hosts that
// cannot send them, and unsound declarations refused at GetSchema.
#include <gtest/gtest.h>

#include <grpcpp/grpcpp.h>

#include <mutex>

#include "plugin/grpc_provider.h"
#include "plugin/msgpack_codec.h"
#include "plugin/resource_data.h"
#include "plugin/type.h"
#include "tests/plugin/test_provider.h"

namespace plugin {
namespace {

// What the "service" received: the token last sent and how many times one was sent.
struct Vault {
  // Guards `token` and `sends`, which operations write on server threads and the test reads
  // through Received().
  std::mutex mu;
  std::string token;
  // Counted separately from the token, so that sending the same token twice would still be
  // noticed.
  int sends = 0;
  // True when create's attempt to Set the write-only attribute returned an error.
  bool set_refused = false;
};

// The cast is unchecked: it holds only for a provider whose configure returned a Vault, as
// VaultProvider's does.
Vault& VaultOf(const Meta& m) { return *static_cast<Vault*>(m.get()); }

// Reads the token through ResourceData, which takes a write-only value from the request's
// configuration, and records it and the count under one lock.
void Send(ResourceData& d, const Meta& meta) {
  Vault& v = VaultOf(meta);
  std::lock_guard<std::mutex> lock(v.mu);
  v.token = d.Get("token_wo").as_string();
  ++v.sends;
}

// test_vault: a token sent on create and when its version changes, never stored.
std::shared_ptr<Provider> VaultProvider(std::shared_ptr<Vault> vault) {
  auto p = std::make_shared<Provider>();
  // The same Vault is shared by the fixture and the provider: configure hands it out as the meta
  // that later reaches create and update.
  p->configure = [vault](ResourceData&) { return ConfigureResult{vault, {}}; };
  auto r = std::make_shared<Resource>();
  r->schema["name"] = {.type = Kind::String, .required = true, .force_new = true};
  r->schema["note"] = {.type = Kind::String, .optional = true};
  r->schema["token_wo"] = {
      .type = Kind::String, .optional = true, .sensitive = true, .write_only = true};
  // An ordinary stored attribute, so its old and new values can be compared. It stands in for the
  // token, whose changes cannot be detected.
  r->schema["token_wo_version"] = {.type = Kind::Int, .optional = true};
  r->create = [](const Context*, ResourceData& d, const Meta& meta) -> Error {
    Send(d, meta);
    d.SetId("v-1");
    // An operation cannot store a write-only value.
    VaultOf(meta).set_refused = bool(d.Set("token_wo", Value("stored")));
    return {};
  };
  r->update = [](const Context*, ResourceData& d, const Meta& meta) -> Error {
    // A changed `note` also leads here, and must not send the token again. Testing HasChange on
    // the token itself would never send it, as it reports no change for write-only attributes.
    if (d.HasChange("token_wo_version")) Send(d, meta);
    return {};
  };
  r->read = [](const Context*, ResourceData& d, const Meta&) -> Error {
    // A read has no configuration: the write-only value reads as empty.
    if (!d.Get("token_wo").as_string().empty()) return Error("read saw the token");
    return {};
  };
  r->del = [](const Context*, ResourceData&, const Meta&) -> Error { return {}; };
  r->importer = ImportStatePassthrough;
  p->resources["test_vault"] = r;
  return p;
}

std::string Errors(const Diagnostics& d) {
  std::string s;
  for (const auto& x : d) s += x.summary() + ": " + x.detail() + "; ";
  return s;
}

class WriteOnlyTest : public ::testing::Test {
 protected:
  // Replaces whatever is being served. The old server is shut down and destroyed before `service_`
  // is reassigned, because a gRPC server uses its registered service without owning it. The new
  // stub talks to it in process, without a network port.
  void Serve(std::shared_ptr<Provider> p) {
    if (server_) server_->Shutdown();
    server_.reset();
    provider_ = std::move(p);
    service_ = std::make_unique<GrpcProviderServer>(provider_);
    grpc::ServerBuilder b;
    b.RegisterService(service_.get());
    server_ = b.BuildAndStart();
    stub_ = tfplugin5::Provider::NewStub(server_->InProcessChannel(grpc::ChannelArguments()));
  }
  void SetUp() override {
    vault_ = std::make_shared<Vault>();
    Serve(VaultProvider(vault_));
    // The type that DV and Decoded use for every message. It is taken from test_vault's schema
    // with the implicit id, and Serve does not refresh it for another provider.
    type_ = ImpliedType(WithImplicitId(provider_->resources["test_vault"]->schema), false);
    // Configure has to succeed before any create or update, since that is what gives the
    // operations their Vault.
    grpc::ClientContext ctx;
    tfplugin5::Configure::Request req;
    tfplugin5::Configure::Response resp;
    req.mutable_config()->set_msgpack(std::string("\x80", 1));  // empty object
    ASSERT_TRUE(stub_->Configure(&ctx, req, &resp).ok());
    ASSERT_EQ(resp.diagnostics_size(), 0) << Errors(resp.diagnostics());
  }
  void TearDown() override { server_->Shutdown(); }

  tfplugin5::DynamicValue DV(const Value& v) {
    tfplugin5::DynamicValue dv;
    dv.set_msgpack(MsgpackEncode(v, type_).value);
    return dv;
  }
  // A decoding failure is recorded but does not stop the test, which goes on with r.value.
  Value Decoded(const tfplugin5::DynamicValue& dv) {
    auto r = MsgpackDecode(dv.msgpack(), type_);
    EXPECT_TRUE(r.ok()) << r.err.message();
    return r.value;
  }
  // An empty token or note and a version of 0 become null, so this helper cannot express those as
  // set values. The id is null because it is computed.
  static Value Config(const std::string& token, int64_t version, const std::string& note = "") {
    return Value(ValueMap{{"id", Value::Null()},
                          {"name", Value("vault")},
                          {"note", note.empty() ? Value::Null() : Value(note)},
                          {"token_wo", token.empty() ? Value::Null() : Value(token)},
                          {"token_wo_version", version ? Value(version) : Value::Null()}});
  }
  // The host's proposal: the configuration with the write-only value left out.
  static Value Proposed(const Value& prior, const Value& config) {
    ValueMap m = config.as_map();
    m["token_wo"] = Value::Null();
    // On create the prior state is null, not a map, so the id stays null; otherwise the known id
    // is carried into the proposal.
    if (prior.kind() == Value::Kind::Map) m["id"] = prior.as_map().at("id");
    return Value(m);
  }
  // Sends prior state, proposal and configuration as a host would and returns the decoded plan.
  // Any diagnostic fails the test. `replace` is written only when the caller passes a pointer.
  Value Plan(const Value& prior, const Value& config, bool* replace = nullptr) {
    // A gRPC client context serves a single call, so each request in these tests creates its own.
    grpc::ClientContext ctx;
    tfplugin5::PlanResourceChange::Request req;
    tfplugin5::PlanResourceChange::Response resp;
    req.set_type_name("test_vault");
    *req.mutable_prior_state() = DV(prior);
    *req.mutable_proposed_new_state() = DV(Proposed(prior, config));
    *req.mutable_config() = DV(config);
    EXPECT_TRUE(stub_->PlanResourceChange(&ctx, req, &resp).ok());
    EXPECT_EQ(resp.diagnostics_size(), 0) << Errors(resp.diagnostics());
    if (replace) *replace = resp.requires_replace_size() > 0;
    return Decoded(resp.planned_state());
  }
  // The configuration travels beside the plan because the planned token is null: it is the only
  // part of the request that carries the secret to create or update.
  Value Apply(const Value& prior, const Value& planned, const Value& config) {
    grpc::ClientContext ctx;
    tfplugin5::ApplyResourceChange::Request req;
    tfplugin5::ApplyResourceChange::Response resp;
    req.set_type_name("test_vault");
    *req.mutable_prior_state() = DV(prior);
    *req.mutable_planned_state() = DV(planned);
    *req.mutable_config() = DV(config);
    EXPECT_TRUE(stub_->ApplyResourceChange(&ctx, req, &resp).ok());
    EXPECT_EQ(resp.diagnostics_size(), 0) << Errors(resp.diagnostics());
    return Decoded(resp.new_state());
  }
  // The request holds the state but no configuration, so the resource's read would fail here if it
  // saw a token.
  Value Read(const Value& state) {
    grpc::ClientContext ctx;
    tfplugin5::ReadResource::Request req;
    tfplugin5::ReadResource::Response resp;
    req.set_type_name("test_vault");
    *req.mutable_current_state() = DV(state);
    EXPECT_TRUE(stub_->ReadResource(&ctx, req, &resp).ok());
    EXPECT_EQ(resp.diagnostics_size(), 0) << Errors(resp.diagnostics());
    return Decoded(resp.new_state());
  }
  // Plans and applies `config` over `prior`; the token must be null in both answers.
  Value Converge(const Value& prior, const Value& config) {
    Value planned = Plan(prior, config);
    EXPECT_TRUE(planned.as_map().at("token_wo").is_null()) << "plan answer";
    Value applied = Apply(prior, planned, config);
    EXPECT_TRUE(applied.as_map().at("token_wo").is_null()) << "apply answer";
    // Unlike the token, the version must be stored, or the next plan would have nothing to compare
    // with.
    EXPECT_EQ(applied.as_map().at("token_wo_version"), config.as_map().at("token_wo_version"));
    return applied;
  }
  // Returns copies made under the lock, so callers compare one consistent pair.
  std::pair<std::string, int> Received() {
    std::lock_guard<std::mutex> lock(vault_->mu);
    return {vault_->token, vault_->sends};
  }

  std::shared_ptr<Vault> vault_;
  std::shared_ptr<Provider> provider_;
  // Declared before `server_`: members are destroyed in reverse order, so the server goes before
  // the service it calls.
  std::unique_ptr<GrpcProviderServer> service_;
  std::unique_ptr<grpc::Server> server_;
  std::unique_ptr<tfplugin5::Provider::Stub> stub_;
  Type type_;
};

TEST_F(WriteOnlyTest, SchemaDeclaresWriteOnlyToTheHost) {
  grpc::ClientContext ctx;
  tfplugin5::GetProviderSchema::Request req;
  tfplugin5::GetProviderSchema::Response resp;
  ASSERT_TRUE(stub_->GetSchema(&ctx, req, &resp).ok());
  EXPECT_EQ(resp.diagnostics_size(), 0) << Errors(resp.diagnostics());
  // Indexed by name so that the checks do not depend on the order in which attributes are served.
  std::map<std::string, tfplugin5::Schema::Attribute> attrs;
  for (const auto& a : resp.resource_schemas().at("test_vault").block().attributes())
    attrs[a.name()] = a;
  const auto& wo = attrs.at("token_wo");
  EXPECT_TRUE(wo.write_only() && wo.sensitive() && wo.optional());
  EXPECT_FALSE(wo.computed() || wo.required());
  EXPECT_FALSE(attrs.at("token_wo_version").write_only());
  EXPECT_FALSE(attrs.at("note").write_only());
}

TEST_F(WriteOnlyTest, ValueReachesOperationsOnlyAndVersionResendsIt) {
  // A null prior state makes this a create, which sends the token whatever the version is.
  Value state = Converge(Value::Null(), Config("first", 1));
  EXPECT_EQ(Received(), std::make_pair(std::string("first"), 1));
  EXPECT_TRUE(vault_->set_refused) << "Set of a write-only attribute was accepted";
  EXPECT_TRUE(Read(state).as_map().at("token_wo").is_null());

  // The same configuration plans no change, and neither does a new token alone.
  for (const char* token : {"first", "second"}) {
    // Starts as true, so the false expected below can only come from the plan's answer.
    bool replace = true;
    // A plan equal to the state means nothing to do. The new token is missing from the proposal
    // and its version is still 1, so nothing differs.
    EXPECT_EQ(Plan(state, Config(token, 1), &replace), state) << token;
    EXPECT_FALSE(replace) << token;
  }
  // An update for another reason does not send the new token without a new version.
  state = Converge(state, Config("second", 1, "changed"));
  EXPECT_EQ(Received(), std::make_pair(std::string("first"), 1));
  // A version bump sends it, once.
  state = Converge(state, Config("second", 2, "changed"));
  EXPECT_EQ(Received(), std::make_pair(std::string("second"), 2));
  EXPECT_EQ(state.as_map().at("token_wo_version"), Value(int64_t{2}));
  // Once applied, the bumped version is in the state, so the same configuration settles and the
  // token is not sent on every run.
  EXPECT_EQ(Plan(state, Config("second", 2, "changed")), state);

  grpc::ClientContext ctx;
  tfplugin5::ImportResourceState::Request req;
  tfplugin5::ImportResourceState::Response resp;
  req.set_type_name("test_vault");
  req.set_id("v-1");
  ASSERT_TRUE(stub_->ImportResourceState(&ctx, req, &resp).ok());
  ASSERT_EQ(resp.imported_resources_size(), 1) << Errors(resp.diagnostics());
  EXPECT_TRUE(Decoded(resp.imported_resources(0).state()).as_map().at("token_wo").is_null());
}

TEST_F(WriteOnlyTest, HostThatCannotSendWriteOnlyValuesIsRefused) {
  // Refusal takes both a host without the capability and a token that is not null. Unknown counts
  // as set, because it may turn into a real value later.
  struct Case {
    bool allowed;
    Value token;
    bool refused;
  } cases[] = {
      {false, Value("s3cret"), true},  {false, Value::Unknown(), true},
      {false, Value::Null(), false},   {true, Value("s3cret"), false},
      {true, Value::Unknown(), false},
  };
  for (const auto& c : cases) {
    // Starts from a null token and overwrites it, since Config() takes a plain string and cannot
    // produce an unknown value.
    ValueMap cfg = Config("", 1).as_map();
    cfg["token_wo"] = c.token;
    grpc::ClientContext ctx;
    tfplugin5::ValidateResourceTypeConfig::Request req;
    tfplugin5::ValidateResourceTypeConfig::Response resp;
    req.set_type_name("test_vault");
    *req.mutable_config() = DV(Value(cfg));
    // Otherwise the capabilities are left out of the request altogether, and a message field that
    // is not set reads as false.
    if (c.allowed) req.mutable_client_capabilities()->set_write_only_attributes_allowed(true);
    ASSERT_TRUE(stub_->ValidateResourceTypeConfig(&ctx, req, &resp).ok());
    const std::string at =
        std::string(c.allowed ? "allowed " : "not allowed ") + (c.token.is_unknown() ? "unknown"
                                                                : c.token.is_null()  ? "null"
                                                                                     : "set");
    if (!c.refused) {
      EXPECT_EQ(resp.diagnostics_size(), 0) << at << ": " << Errors(resp.diagnostics());
      continue;
    }
    ASSERT_EQ(resp.diagnostics_size(), 1) << at << ": " << Errors(resp.diagnostics());
    const auto& d = resp.diagnostics(0);
    EXPECT_EQ(d.severity(), tfplugin5::Diagnostic::ERROR);
    for (const char* part : {"\"token_wo\"", "OpenTofu 1.11", "terraform 1.11"})
      EXPECT_NE(d.detail().find(part), std::string::npos) << at << ": " << d.detail();
    // The error also carries a path of one step, so the host can point at the attribute in the
    // user's configuration.
    ASSERT_EQ(d.attribute().steps_size(), 1);
    EXPECT_EQ(d.attribute().steps(0).attribute_name(), "token_wo");
  }
}

TEST_F(WriteOnlyTest, UnsoundDeclarationsAreRefusedAtGetSchema) {
  // This declaration is sound as a top-level resource attribute. The first five cases alter a copy
  // of it, while the others keep it and put it in a place where write-only is not allowed.
  const Schema ok{.type = Kind::String, .optional = true, .write_only = true};
  auto with = [&](auto change) {
    Schema s = ok;
    change(s);
    return s;
  };
  // The last-level holder for the nested case: the attribute is unchanged, but it sits inside a
  // list block.
  auto block = std::make_shared<Resource>();
  block->schema["inner"] = ok;
  struct Case {
    const char* name;
    Schema attr;
    const char* where;  // "resource", "data source" or "provider"
    const char* reason;
  } cases[] = {
      {"required", with([](Schema& s) { s.optional = false, s.required = true; }), "resource",
       "must be optional"},
      {"computed", with([](Schema& s) { s.computed = true; }), "resource", "cannot be computed"},
      {"default", with([](Schema& s) { s.default_value = Value("x"); }), "resource",
       "cannot have a default"},
      {"force_new", with([](Schema& s) { s.force_new = true; }), "resource",
       "cannot force replacement"},
      {"set", with([](Schema& s) { s.type = Kind::Set, s.elem = Kind::String; }), "resource",
       "cannot be a set"},
      {"nested", Schema{.type = Kind::List, .optional = true, .elem = block}, "resource",
       "top level"},
      {"data source", ok, "data source", "top level"},
      {"provider", ok, "provider", "top level"},
  };
  for (const auto& c : cases) {
    auto p = std::make_shared<Provider>();
    auto r = std::make_shared<Resource>();
    r->schema["secret"] = c.attr;
    const std::string where = c.where;
    // Exactly one of these three applies per case, so the single diagnostic expected below has one
    // possible source.
    if (where == "resource") p->resources["bad_thing"] = r;
    if (where == "data source") p->data_sources["bad_thing"] = r;
    if (where == "provider") p->schema["secret"] = c.attr;
    Serve(p);
    grpc::ClientContext ctx;
    tfplugin5::GetProviderSchema::Request req;
    tfplugin5::GetProviderSchema::Response resp;
    // The call itself succeeds; an unsound declaration is reported as a diagnostic in the
    // response, not as a gRPC error.
    ASSERT_TRUE(stub_->GetSchema(&ctx, req, &resp).ok());
    ASSERT_EQ(resp.diagnostics_size(), 1) << c.name << ": " << Errors(resp.diagnostics());
    // Summary and detail are searched together, so the wording may move between them, but the
    // attribute, the reason and the owner must all be named.
    const std::string text = resp.diagnostics(0).summary() + " " + resp.diagnostics(0).detail();
    for (const std::string& part : {std::string("secret"), std::string(c.reason),
                                    where == "provider" ? std::string("provider") : "bad_thing"})
      EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << text;
  }
}

TEST(WriteOnlyResourceData, ReadsTheConfigurationAndNeverStores) {
  // ResourceData gets a pointer to this map, so it is a local that outlives `d`.
  SchemaMap m{
      {"id", Schema{.type = Kind::String, .computed = true}},
      {"token_wo", Schema{.type = Kind::String, .optional = true, .write_only = true}},
      {"keys_wo",
       Schema{.type = Kind::Map, .optional = true, .write_only = true, .elem = Kind::String}}};
  Value cfg(ValueMap{{"id", Value::Null()},
                     {"token_wo", Value("t")},
                     {"keys_wo", Value(ValueMap{{"a", Value("k")}})}});
  // Even a planned value that holds the token (a host bug) is not read or stored.
  Value planned(ValueMap{{"id", Value("x")}, {"token_wo", Value("planned")}, {"keys_wo", Value()}});
  ResourceData d(&m, Value::Null(), planned);
  // No configuration has been given yet, so the token reads as empty and the planned one is
  // ignored.
  EXPECT_EQ(d.Get("token_wo").as_string(), "");
  d.SetConfig(cfg);
  EXPECT_EQ(d.Get("token_wo").as_string(), "t");
  // A dotted path reaches into a write-only map as well, so nested keys also come from the
  // configuration.
  EXPECT_EQ(d.Get("keys_wo.a").as_string(), "k");
  EXPECT_TRUE(d.GetOk("token_wo").second);
  // False although the prior state is null and the configuration holds a token: with no stored
  // value to compare, a change is never reported. This is why update has to watch the version.
  EXPECT_FALSE(d.HasChange("token_wo"));
  // Set returns an error here, which converts to true.
  EXPECT_TRUE(d.Set("token_wo", Value("t2")));
  const Value st = d.State();
  EXPECT_TRUE(st.as_map().at("token_wo").is_null());
  EXPECT_TRUE(st.as_map().at("keys_wo").is_null());
  // Learnt() is a second way out for values, so it has to leave the token null just as State()
  // does.
  EXPECT_TRUE(d.Learnt().as_map().at("token_wo").is_null());
}

}  // namespace
}  // namespace plugin
