// Provider functions and ephemeral resources over the protocol.
#include "tests/plugin/feature_fixture.h"

#include "plugin/ephemeral.h"

namespace plugin::testing {
namespace {

using FunctionTest = FeatureServiceTest;

// Drives a provider server through its gRPC stub: first the function `repeat`, then the ephemeral
// resource test_token through validation, open, renewal and close. Each test encodes its arguments
// or configuration with DV against a type, then checks the decoded answer, the diagnostics or the
// error. Function calls and validation work without Configure, but an open needs it first. The
// private data an open answers is what the tests hand to Renew and Close, and the shared store
// shows what the provider really holds in between.
const Type kString = Type::Prim(Type::K::String);
const Type kNumber = Type::Prim(Type::K::Number);

TEST_F(FunctionTest, DeclaredInTheSchemaAndByGetFunctions) {
  grpc::ClientContext ctx;
  tfplugin5::GetProviderSchema::Response schema;
  ASSERT_TRUE(stub_->GetSchema(&ctx, {}, &schema).ok());
  // A grpc::ClientContext serves a single call, so the second request needs its own.
  grpc::ClientContext ctx2;
  tfplugin5::GetFunctions::Response fns;
  ASSERT_TRUE(stub_->GetFunctions(&ctx2, {}, &fns).ok());
  EXPECT_EQ(fns.diagnostics_size(), 0);
  // Both calls must describe the function alike, so one set of checks runs over both maps.
  for (const auto* m : {&schema.functions(), &fns.functions()}) {
    ASSERT_EQ(m->size(), 1u);
    const auto& f = m->at("repeat");
    ASSERT_EQ(f.parameters_size(), 2);
    EXPECT_EQ(f.parameters(0).name(), "text");
    // Types travel as JSON text, so the quotes belong to the value: "string" is eight characters
    // here.
    EXPECT_EQ(f.parameters(0).type(), "\"string\"");
    EXPECT_TRUE(f.parameters(0).allow_null_value());
    EXPECT_EQ(f.parameters(1).type(), "\"number\"");
    EXPECT_FALSE(f.parameters(1).allow_null_value());
    for (const auto& p : f.parameters()) EXPECT_FALSE(p.allow_unknown_values());
    EXPECT_EQ(f.return_().type(), "\"string\"");
    EXPECT_EQ(f.summary(), "Repeats a text");
    EXPECT_FALSE(f.has_variadic_parameter());
  }
}

// Never configured: functions take only their arguments.
TEST_F(FunctionTest, CallsAnswerResultsOrErrorsNamingTheArgument) {
  struct Case {
    const char* name;
    std::vector<std::pair<Value, Type>> args;
    Value want;         // the result when there is no error
    const char* error;  // a text the error holds, or ""
    int argument;       // the argument the error names (-1: none)
  };
  // Three times "ab" gives "ababab", and a null text counts as empty because the parameter allows
  // null. 101 is one past the range. Arguments are numbered from 0, so errors about the count name
  // argument 1. A missing argument or an unknown function cannot be blamed on one argument, hence
  // -1.
  const Case cases[] = {
      {"repeat", {{Value("ab"), kString}, {Value(3), kNumber}}, Value("ababab"), "", -1},
      {"repeat", {{Value(), kString}, {Value(2), kNumber}}, Value(""), "", -1},
      {"repeat", {{Value("ab"), kString}, {Value(101), kNumber}}, Value(), "from 0 to 100", 1},
      {"repeat", {{Value("ab"), kString}, {Value(1.5), kNumber}}, Value(), "whole number", 1},
      {"repeat", {{Value("ab"), kString}, {Value(), kNumber}}, Value(), "must not be null", 1},
      {"repeat", {{Value("ab"), kString}}, Value(), "takes 2 arguments, got 1", -1},
      {"nope", {}, Value(), "Function \"nope\" not found in provider", -1},
  };
  for (const auto& c : cases) {
    grpc::ClientContext ctx;
    tfplugin5::CallFunction::Request req;
    tfplugin5::CallFunction::Response resp;
    req.set_name(c.name);
    // Arguments are positional: their order in args is what the argument number in an error
    // counts.
    for (const auto& [v, t] : c.args) *req.add_arguments() = DV(v, t);
    // The call succeeds at the gRPC level even for bad arguments or an unknown name; those
    // failures travel inside the response.
    ASSERT_TRUE(stub_->CallFunction(&ctx, req, &resp).ok());
    const std::string at =
        std::string(c.name) + "/" + std::to_string(c.args.size()) + " " + c.error;
    if (*c.error) {
      ASSERT_TRUE(resp.has_error()) << at;
      EXPECT_NE(resp.error().text().find(c.error), std::string::npos)
          << at << ": " << resp.error().text();
      // An unset function_argument reads as 0, which is also the number of the first argument, so
      // presence is checked apart from the value.
      EXPECT_EQ(resp.error().has_function_argument(), c.argument >= 0) << at;
      if (c.argument >= 0) {
        EXPECT_EQ(resp.error().function_argument(), c.argument) << at;
      }
      EXPECT_TRUE(resp.result().msgpack().empty()) << at;
    } else {
      EXPECT_FALSE(resp.has_error()) << at << ": " << resp.error().text();
      EXPECT_EQ(Decoded(resp.result(), kString), c.want) << at;
    }
  }
}

TEST_F(FunctionTest, AnUnknownArgumentGivesAnUnknownResult) {
  grpc::ClientContext ctx;
  tfplugin5::CallFunction::Request req;
  tfplugin5::CallFunction::Response resp;
  req.set_name("repeat");
  *req.add_arguments() = DV(Value::Unknown(), kString);
  *req.add_arguments() = DV(Value(2), kNumber);
  ASSERT_TRUE(stub_->CallFunction(&ctx, req, &resp).ok());
  EXPECT_FALSE(resp.has_error());
  // The explicit length matters: built from the literal alone, the string would end at the first
  // zero byte and hold one byte instead of three.
  EXPECT_EQ(resp.result().msgpack(), std::string("\xd4\x00\x00", 3));
}

// Wraps the three lifecycle calls for test_token, so that a test reads as open, renew, close. Each
// helper makes its own context and hands back the whole response, leaving diagnostics to the
// caller.
class EphemeralTest : public FeatureServiceTest {
 protected:
  void SetUp() override {
    FeatureServiceTest::SetUp();
    // Taken from the schema after the base SetUp, so the values encoded below follow the schema if
    // it changes.
    token_type_ = ImpliedType(provider_->ephemeral_resources["test_token"]->schema, false);
  }
  // The token is computed and stays null in a configuration. A ttl left out is null too, and an
  // open then answers 30.
  Value TokenConfig(Value scope, Value ttl = Value()) {
    return Value(ValueMap{{"scope", scope}, {"ttl", ttl}, {"token", Value()}});
  }
  tfplugin5::OpenEphemeralResource::Response Open(const Value& cfg) {
    grpc::ClientContext ctx;
    tfplugin5::OpenEphemeralResource::Request req;
    tfplugin5::OpenEphemeralResource::Response resp;
    req.set_type_name("test_token");
    *req.mutable_config() = DV(cfg, token_type_);
    // ASSERT_TRUE would return without a value, which a function with a result cannot do. A failed
    // call is recorded and the caller still gets the response.
    EXPECT_TRUE(stub_->OpenEphemeralResource(&ctx, req, &resp).ok());
    return resp;
  }
  // Only the type name and the private data go out, so the private data alone must lead the
  // provider back to the opened token.
  tfplugin5::RenewEphemeralResource::Response Renew(const std::string& priv) {
    grpc::ClientContext ctx;
    tfplugin5::RenewEphemeralResource::Request req;
    tfplugin5::RenewEphemeralResource::Response resp;
    req.set_type_name("test_token");
    req.set_private_(priv);
    EXPECT_TRUE(stub_->RenewEphemeralResource(&ctx, req, &resp).ok());
    return resp;
  }
  tfplugin5::CloseEphemeralResource::Response Close(const std::string& priv) {
    grpc::ClientContext ctx;
    tfplugin5::CloseEphemeralResource::Request req;
    tfplugin5::CloseEphemeralResource::Response resp;
    req.set_type_name("test_token");
    req.set_private_(priv);
    EXPECT_TRUE(stub_->CloseEphemeralResource(&ctx, req, &resp).ok());
    return resp;
  }
  // The open tokens and the renewals seen, read under the store's lock.
  std::pair<size_t, int> Tokens() {
    std::lock_guard<std::mutex> lock(store_->mu);
    return {store_->tokens.size(), store_->renewals};
  }
  Type token_type_;
};

TEST_F(EphemeralTest, SchemaAndValidation) {
  grpc::ClientContext ctx;
  tfplugin5::GetProviderSchema::Response schema;
  ASSERT_TRUE(stub_->GetSchema(&ctx, {}, &schema).ok());
  const auto& b = schema.ephemeral_resource_schemas().at("test_token").block();
  // Keyed by name, so the checks do not depend on attribute order. The pointers lead into schema,
  // which must outlive the map.
  std::map<std::string, const tfplugin5::Schema::Attribute*> attrs;
  for (const auto& a : b.attributes()) attrs[a.name()] = &a;
  EXPECT_EQ(attrs.count("id"), 0u);
  EXPECT_TRUE(attrs.at("scope")->required());
  // The answer holds the default, so the attribute is optional and computed.
  EXPECT_TRUE(attrs.at("ttl")->optional());
  EXPECT_TRUE(attrs.at("ttl")->computed());
  EXPECT_TRUE(attrs.at("token")->computed());
  EXPECT_TRUE(attrs.at("token")->sensitive());

  // A ttl of 90 is refused with one error and 10 passes. An unknown ttl passes as well, since its
  // value cannot be judged yet.
  for (const auto& [ttl, errors] :
       std::vector<std::pair<Value, int>>{{Value(90), 1}, {Value(10), 0}, {Value::Unknown(), 0}}) {
    grpc::ClientContext vctx;
    tfplugin5::ValidateEphemeralResourceConfig::Request req;
    tfplugin5::ValidateEphemeralResourceConfig::Response resp;
    req.set_type_name("test_token");
    *req.mutable_config() = DV(TokenConfig(Value("db"), ttl), token_type_);
    ASSERT_TRUE(stub_->ValidateEphemeralResourceConfig(&vctx, req, &resp).ok());
    EXPECT_EQ(resp.diagnostics_size(), errors) << Diags(resp.diagnostics());
  }
}

TEST_F(EphemeralTest, OpenRenewCloseCarryThePrivateData) {
  // Opening before Configure is refused by a diagnostic, not by a failed call, so Open's own check
  // still holds.
  auto unconfigured = Open(TokenConfig(Value("db")));
  ASSERT_EQ(unconfigured.diagnostics_size(), 1);
  EXPECT_EQ(unconfigured.diagnostics(0).summary(), "the provider has not been configured");

  Configure();
  auto opened = Open(TokenConfig(Value("db")));
  ASSERT_EQ(opened.diagnostics_size(), 0) << Diags(opened.diagnostics());
  // The result is the configuration filled in: the null ttl became 30 and the token is "secret-"
  // followed by the scope.
  EXPECT_EQ(
      Decoded(opened.result(), token_type_),
      Value(ValueMap{{"scope", Value("db")}, {"ttl", Value(30)}, {"token", Value("secret-db")}}));
  ASSERT_TRUE(opened.has_private_());
  const std::string priv = opened.private_();
  EXPECT_EQ(Tokens().first, 1u);
  ASSERT_TRUE(opened.has_renew_at());
  EXPECT_EQ(opened.renew_at().seconds(), 1030);

  auto renewed = Renew(priv);
  ASSERT_EQ(renewed.diagnostics_size(), 0) << Diags(renewed.diagnostics());
  // A renewal answers the private data again even when it is unchanged, and sets the next renewal
  // later, from 1030 to 2000.
  EXPECT_EQ(renewed.private_(), priv);
  EXPECT_EQ(renewed.renew_at().seconds(), 2000);
  // The store's counter shows that the provider's renewal ran, which the response alone would not
  // prove.
  EXPECT_EQ(Tokens().second, 1);

  auto closed = Close(priv);
  EXPECT_EQ(closed.diagnostics_size(), 0) << Diags(closed.diagnostics());
  EXPECT_EQ(Tokens().first, 0u);
  // Closing again warns; renewing what is closed fails and keeps the private data.
  auto twice = Close(priv);
  ASSERT_EQ(twice.diagnostics_size(), 1);
  EXPECT_EQ(twice.diagnostics(0).severity(), tfplugin5::Diagnostic::WARNING);
  EXPECT_EQ(twice.diagnostics(0).summary(), "token " + priv + " was already gone");
  auto late = Renew(priv);
  ASSERT_EQ(late.diagnostics_size(), 1);
  EXPECT_EQ(late.diagnostics(0).severity(), tfplugin5::Diagnostic::ERROR);
  EXPECT_EQ(late.private_(), priv);
  // Without a renewal time the caller has no next renewal to schedule.
  EXPECT_FALSE(late.has_renew_at());

  // A refused open answers the error and no result.
  auto denied = Open(TokenConfig(Value("deny")));
  ASSERT_EQ(denied.diagnostics_size(), 1);
  EXPECT_EQ(denied.diagnostics(0).summary(), "scope \"deny\" is refused");
  EXPECT_TRUE(denied.result().msgpack().empty());
}

}  // namespace
}  // namespace plugin::testing
