/*
 * Runs the feature provider behind a gRPC server inside the test process and calls it through a
 * stub, so requests and answers pass through the protocol's messages and the msgpack encoding.
 * SetUp builds store, provider, service, server and stub in that order, then derives the two types
 * with which test_keyed values and identities are encoded and decoded. The call helpers report a
 * failed RPC themselves and leave the diagnostics of a resource call to the test. The store is
 * shared with the provider, so a test can seed records directly, under its mutex. SetUp does not
 * configure the provider; Configure does.
 */
#pragma once
// A provider service with the newer features, driven over an in-process gRPC channel.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <grpcpp/grpcpp.h>

#include "plugin/grpc_provider.h"
#include "plugin/identity.h"
#include "plugin/msgpack_codec.h"
#include "plugin/type.h"
#include "tests/plugin/test_provider.h"

namespace plugin::testing {

class FeatureServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_shared<TestStore>();
    provider_ = MakeFeatureProvider(store_);
    service_ = std::make_unique<GrpcProviderServer>(provider_);
    grpc::ServerBuilder b;
    b.RegisterService(service_.get());
    server_ = b.BuildAndStart();
    stub_ = tfplugin5::Provider::NewStub(server_->InProcessChannel(grpc::ChannelArguments()));
    // Both types come from the provider's own declarations, so a new attribute reaches the
    // encoders without a change here. The implicit id is added because the objects sent carry one.
    keyed_type_ = ImpliedType(WithImplicitId(provider_->resources["test_keyed"]->schema), false);
    identity_type_ = IdentityType(*provider_->resources["test_keyed"]->identity);
  }
  void TearDown() override {
    // Without a deadline, Shutdown waits for calls in progress, so handlers are done before the
    // service and the store go away.
    if (server_) server_->Shutdown();
  }

  // EXPECT is used because googletest's ASSERT macros need a void function; after a failed
  // encoding the test is marked failed and runs on with r.value as it stands.
  static tfplugin5::DynamicValue DV(const Value& v, const Type& t) {
    tfplugin5::DynamicValue dv;
    auto r = MsgpackEncode(v, t);
    EXPECT_TRUE(r.ok()) << r.err.message();
    dv.set_msgpack(r.value);
    return dv;
  }
  static Value Decoded(const tfplugin5::DynamicValue& dv, const Type& t) {
    auto r = MsgpackDecode(dv.msgpack(), t);
    EXPECT_TRUE(r.ok()) << r.err.message();
    return r.value;
  }
  Value Keyed(const tfplugin5::DynamicValue& dv) const { return Decoded(dv, keyed_type_); }
  // The identity carried, or null when the answer has none.
  Value IdentityOf(const tfplugin5::ResourceIdentityData& d) const {
    return d.identity_data().msgpack().empty() ? Value::Null()
                                               : Decoded(d.identity_data(), identity_type_);
  }
  tfplugin5::ResourceIdentityData IdData(const Value& v) const {
    tfplugin5::ResourceIdentityData d;
    if (!v.is_null()) *d.mutable_identity_data() = DV(v, identity_type_);
    return d;
  }
  static Value Ident(Value project, Value name, Value zone) {
    return Value(ValueMap{{"project", project}, {"name", name}, {"zone", zone}});
  }
  static std::string Diags(const google::protobuf::RepeatedPtrField<tfplugin5::Diagnostic>& d) {
    std::string s;
    for (const auto& x : d) s += std::to_string(x.severity()) + ":" + x.summary() + ";";
    return s;
  }

  // A test_keyed configuration: every attribute null, the block empty, then `set`.
  Value KeyedConfig(ValueMap set) const {
    // The order of the steps matters: rule is nulled with the rest, then made an empty list, and
    // `set` may still replace it.
    ValueMap m;
    for (const auto& [n, t] : keyed_type_.attrs) m[n] = Value::Null();
    m["rule"] = Value(ValueList{});
    for (auto& [k, v] : set) m[k] = v;
    return Value(m);
  }
  // A stored test_keyed record of project `p`, named `n`.
  void PutKeyed(const std::string& p, const std::string& n, ValueMap extra = {}) {
    // Holds the eight attributes of kKeyedAttrs under the same "project/name" key that create
    // uses, so PutKeyed("p1", "a") is found as "p1/a". Values in `extra` overwrite these.
    ValueMap rec{{"project", Value(p)},      {"name", Value(n)},          {"zone", Value("z1")},
                 {"note", Value("")},        {"size", Value(5)},          {"secret", Value("")},
                 {"status", Value("READY")}, {"rule", Value(ValueList{})}};
    for (auto& [k, v] : extra) rec[k] = v;
    std::lock_guard<std::mutex> lock(store_->mu);
    store_->keyed[p + "/" + n] = rec;
  }

  void Configure() {
    grpc::ClientContext ctx;
    tfplugin5::Configure::Request req;
    tfplugin5::Configure::Response resp;
    *req.mutable_config() =
        DV(Value(ValueMap{{"api_key", Value("k")}}), ImpliedType(provider_->schema, false));
    ASSERT_TRUE(stub_->Configure(&ctx, req, &resp).ok());
    ASSERT_EQ(resp.diagnostics_size(), 0) << Diags(resp.diagnostics());
  }

  // Sends the configuration as the proposed new state as well, with no merging of prior computed
  // values. A null prior plans a create. The identity field stays unset unless an identity is
  // given.
  tfplugin5::PlanResourceChange::Response Plan(const Value& prior, const Value& config,
                                               const Value& prior_identity = Value::Null()) {
    grpc::ClientContext ctx;
    tfplugin5::PlanResourceChange::Request req;
    tfplugin5::PlanResourceChange::Response resp;
    req.set_type_name("test_keyed");
    *req.mutable_prior_state() = DV(prior, keyed_type_);
    *req.mutable_config() = DV(config, keyed_type_);
    *req.mutable_proposed_new_state() = DV(config, keyed_type_);
    if (!prior_identity.is_null()) *req.mutable_prior_identity() = IdData(prior_identity);
    EXPECT_TRUE(stub_->PlanResourceChange(&ctx, req, &resp).ok());
    return resp;
  }

  tfplugin5::ApplyResourceChange::Response Apply(const Value& prior, const Value& planned,
                                                 const Value& config,
                                                 const Value& planned_identity = Value::Null()) {
    grpc::ClientContext ctx;
    tfplugin5::ApplyResourceChange::Request req;
    tfplugin5::ApplyResourceChange::Response resp;
    req.set_type_name("test_keyed");
    *req.mutable_prior_state() = DV(prior, keyed_type_);
    *req.mutable_planned_state() = DV(planned, keyed_type_);
    *req.mutable_config() = DV(config, keyed_type_);
    if (!planned_identity.is_null()) *req.mutable_planned_identity() = IdData(planned_identity);
    EXPECT_TRUE(stub_->ApplyResourceChange(&ctx, req, &resp).ok());
    return resp;
  }

  tfplugin5::ReadResource::Response Read(const Value& state,
                                         const Value& current_identity = Value::Null(),
                                         const std::string& priv = "") {
    grpc::ClientContext ctx;
    tfplugin5::ReadResource::Request req;
    tfplugin5::ReadResource::Response resp;
    req.set_type_name("test_keyed");
    req.set_private_(priv);
    *req.mutable_current_state() = DV(state, keyed_type_);
    if (!current_identity.is_null()) *req.mutable_current_identity() = IdData(current_identity);
    EXPECT_TRUE(stub_->ReadResource(&ctx, req, &resp).ok());
    return resp;
  }

  // Imports by `id` or by `identity`. An identity for a type other than test_keyed needs its own
  // `identity_type`, since a null pointer falls back to test_keyed's.
  tfplugin5::ImportResourceState::Response Import(const std::string& type, const std::string& id,
                                                  const Value& identity = Value::Null(),
                                                  const Type* identity_type = nullptr) {
    grpc::ClientContext ctx;
    tfplugin5::ImportResourceState::Request req;
    tfplugin5::ImportResourceState::Response resp;
    req.set_type_name(type);
    req.set_id(id);
    if (!identity.is_null())
      *req.mutable_identity()->mutable_identity_data() =
          DV(identity, identity_type ? *identity_type : identity_type_);
    EXPECT_TRUE(stub_->ImportResourceState(&ctx, req, &resp).ok());
    return resp;
  }

  // Plans and applies a create; returns the apply answer.
  tfplugin5::ApplyResourceChange::Response Create(const Value& config) {
    // The planned state and identity go back to Apply as the server gave them, decoded and encoded
    // again. A plan with diagnostics marks the test failed but is still applied.
    auto plan = Plan(Value::Null(), config);
    EXPECT_EQ(plan.diagnostics_size(), 0) << Diags(plan.diagnostics());
    return Apply(Value::Null(), Keyed(plan.planned_state()), config,
                 IdentityOf(plan.planned_identity()));
  }

  // Members are destroyed in reverse order, and this order depends on it: the server holds a plain
  // pointer to the service and must go first.
  std::shared_ptr<TestStore> store_;
  std::shared_ptr<Provider> provider_;
  std::unique_ptr<GrpcProviderServer> service_;
  std::unique_ptr<grpc::Server> server_;
  std::unique_ptr<tfplugin5::Provider::Stub> stub_;
  Type keyed_type_, identity_type_;
};

}  // namespace plugin::testing
