// Resource identity over the protocol: schemas, upgrades, identity in every answer that carries
// state, immutability, and import by identity.
#include "tests/plugin/feature_fixture.h"

#include "plugin/json_codec.h"

namespace plugin::testing {
namespace {

using IdentityTest = FeatureServiceTest;

TEST_F(IdentityTest, SchemasListOnlyTypesThatDeclareAnIdentity) {
  grpc::ClientContext ctx;
  tfplugin5::GetResourceIdentitySchemas::Response resp;
  ASSERT_TRUE(stub_->GetResourceIdentitySchemas(&ctx, {}, &resp).ok());
  ASSERT_EQ(resp.diagnostics_size(), 0) << Diags(resp.diagnostics());
  ASSERT_EQ(resp.identity_schemas_size(), 1);
  const auto& s = resp.identity_schemas().at("test_keyed");
  EXPECT_EQ(s.version(), 0);
  ASSERT_EQ(s.identity_attributes_size(), 3);
  for (const auto& a : s.identity_attributes()) {
    EXPECT_EQ(a.type(), "\"string\"") << a.name();
    EXPECT_EQ(a.required_for_import(), a.name() != "zone") << a.name();
    EXPECT_NE(a.required_for_import(), a.optional_for_import()) << a.name();
    EXPECT_FALSE(a.description().empty()) << a.name();
  }

  // An unsound declaration is refused with a reason per fault, and not served.
  provider_->resources["test_thing"]->identity = std::make_shared<ResourceIdentity>(
      ResourceIdentity{.attributes = {{.name = "count"}, {.name = "tags", .type = Kind::Map}}});
  GrpcProviderServer fresh(provider_);
  grpc::ServerContext sctx;
  tfplugin5::GetResourceIdentitySchemas::Response bad;
  ASSERT_TRUE(fresh.GetResourceIdentitySchemas(&sctx, nullptr, &bad).ok());
  EXPECT_EQ(bad.identity_schemas_size(), 1);
  ASSERT_EQ(bad.diagnostics_size(), 2) << Diags(bad.diagnostics());
  EXPECT_EQ(bad.diagnostics(0).summary(), "Invalid identity of resource type test_thing");
}

// A provider that declares none of the newer features answers the schema it always did, and an
// empty identity map.
TEST(IdentityAbsentTest, AProviderWithoutFeaturesAnswersAsBefore) {
  GrpcProviderServer server(MakeTestProvider(std::make_shared<TestStore>()));
  grpc::ServerContext sctx;
  tfplugin5::GetProviderSchema::Response schema;
  ASSERT_TRUE(server.GetSchema(&sctx, nullptr, &schema).ok());
  EXPECT_FALSE(schema.has_server_capabilities());
  EXPECT_EQ(schema.functions_size(), 0);
  EXPECT_EQ(schema.ephemeral_resource_schemas_size(), 0);
  EXPECT_EQ(schema.list_resource_schemas_size(), 0);
  tfplugin5::GetResourceIdentitySchemas::Response ids;
  ASSERT_TRUE(server.GetResourceIdentitySchemas(&sctx, nullptr, &ids).ok());
  EXPECT_EQ(ids.identity_schemas_size(), 0);
  EXPECT_EQ(ids.diagnostics_size(), 0);
}

TEST_F(IdentityTest, IdentityTravelsFromCreateToDeleteAndNeverChanges) {
  Configure();
  const Value cfg = KeyedConfig({{"project", Value("p1")}, {"name", Value("a")}});

  // Create: the zone the service picks at apply leaves the identity unknown in part, so the
  // plan answers none (OpenTofu 1.12 cannot store unknowns in a planned identity).
  auto plan = Plan(Value::Null(), cfg);
  ASSERT_EQ(plan.diagnostics_size(), 0) << Diags(plan.diagnostics());
  EXPECT_FALSE(plan.has_planned_identity());
  auto created = Apply(Value::Null(), Keyed(plan.planned_state()), cfg);
  ASSERT_EQ(created.diagnostics_size(), 0) << Diags(created.diagnostics());
  const Value id = Ident("p1", "a", "z1");
  EXPECT_EQ(IdentityOf(created.new_identity()), id);
  const Value state = Keyed(created.new_state());

  // Read and a no-op plan answer it again.
  auto read = Read(state, id);
  ASSERT_EQ(read.diagnostics_size(), 0) << Diags(read.diagnostics());
  EXPECT_EQ(IdentityOf(read.new_identity()), id);
  EXPECT_EQ(IdentityOf(Plan(state, cfg, id).planned_identity()), id);

  // An update keeps it, and so does the plan after the update.
  const Value cfg2 =
      KeyedConfig({{"project", Value("p1")}, {"name", Value("a")}, {"note", Value("hello")}});
  auto up = Plan(state, cfg2, id);
  ASSERT_EQ(up.diagnostics_size(), 0) << Diags(up.diagnostics());
  EXPECT_EQ(IdentityOf(up.planned_identity()), id);
  auto updated = Apply(state, Keyed(up.planned_state()), cfg2, id);
  ASSERT_EQ(updated.diagnostics_size(), 0) << Diags(updated.diagnostics());
  EXPECT_EQ(IdentityOf(updated.new_identity()), id);
  const Value state2 = Keyed(updated.new_state());
  auto again = Plan(state2, cfg2, id);
  EXPECT_EQ(again.planned_state().msgpack(), updated.new_state().msgpack());
  EXPECT_EQ(again.planned_identity().identity_data().msgpack(),
            updated.new_identity().identity_data().msgpack());

  // A replacement's first plan answers a wholly known identity (the host plans the new object
  // again as a create).
  auto rep = Plan(state2, KeyedConfig({{"project", Value("p1")}, {"name", Value("b")}}), id);
  ASSERT_GT(rep.requires_replace_size(), 0);
  EXPECT_FALSE(IdentityOf(rep.planned_identity()).contains_unknown());

  // Gone or destroyed: no identity.
  auto deleted = Apply(state2, Value::Null(), Value::Null(), id);
  ASSERT_EQ(deleted.diagnostics_size(), 0) << Diags(deleted.diagnostics());
  EXPECT_FALSE(deleted.has_new_identity());
  auto gone = Read(state2, id);
  EXPECT_TRUE(Keyed(gone.new_state()).is_null());
  EXPECT_FALSE(gone.has_new_identity());
}

TEST_F(IdentityTest, StateFromBeforeIdentitiesGainsItWithoutAChange) {
  Configure();
  PutKeyed("p1", "a");
  const Value state = Keyed(Read(KeyedConfig({{"id", Value("p1/a")}})).new_state());
  auto read = Read(state);  // no current identity
  ASSERT_EQ(read.diagnostics_size(), 0) << Diags(read.diagnostics());
  EXPECT_EQ(IdentityOf(read.new_identity()), Ident("p1", "a", "z1"));
  // A plan without a refresh derives it from the prior state.
  const Value cfg = KeyedConfig({{"project", Value("p1")}, {"name", Value("a")}});
  EXPECT_EQ(IdentityOf(Plan(state, cfg).planned_identity()), Ident("p1", "a", "z1"));
}

TEST_F(IdentityTest, AChangedIdentityIsAnErrorNamingBoth) {
  Configure();
  const Value cfg = KeyedConfig({{"project", Value("p1")}, {"name", Value("a")}});
  auto created = Create(cfg);
  const Value state = Keyed(created.new_state());
  const Value id = IdentityOf(created.new_identity());

  // The service reports another zone on read.
  {
    std::lock_guard<std::mutex> lock(store_->mu);
    store_->keyed["p1/a"]["zone"] = Value("z2");
  }
  auto read = Read(state, id);
  ASSERT_EQ(read.diagnostics_size(), 1) << Diags(read.diagnostics());
  EXPECT_EQ(read.diagnostics(0).severity(), tfplugin5::Diagnostic::ERROR);
  EXPECT_EQ(read.diagnostics(0).summary(), "Unexpected Identity Change");
  EXPECT_NE(read.diagnostics(0).detail().find("zone = \"z1\""), std::string::npos);
  EXPECT_NE(read.diagnostics(0).detail().find("zone = \"z2\""), std::string::npos);
  EXPECT_EQ(IdentityOf(read.new_identity()), id);

  // An update that moves the object to another zone in place.
  {
    std::lock_guard<std::mutex> lock(store_->mu);
    store_->keyed["p1/a"]["zone"] = Value("z1");
  }
  const Value moved =
      KeyedConfig({{"project", Value("p1")}, {"name", Value("a")}, {"zone", Value("z3")}});
  auto plan = Plan(state, moved, id);
  ASSERT_EQ(plan.diagnostics_size(), 0) << Diags(plan.diagnostics());
  auto applied = Apply(state, Keyed(plan.planned_state()), moved, id);
  ASSERT_EQ(applied.diagnostics_size(), 1) << Diags(applied.diagnostics());
  EXPECT_EQ(applied.diagnostics(0).summary(), "Unexpected Identity Change");
  EXPECT_EQ(IdentityOf(applied.new_identity()), id);
}

TEST_F(IdentityTest, UpgradePassesVersionZeroThroughAndRefusesOthers) {
  struct Case {
    const char* type;
    int64_t version;
    const char* json;
    Value want;           // the identity answered (null: none)
    const char* summary;  // the error, or "" for none
  };
  const Case cases[] = {
      {"test_keyed", 0, R"({"project":"p1","name":"a","zone":"z1"})", Ident("p1", "a", "z1"), ""},
      {"test_keyed", 0, R"({"project":"p1","name":"a"})", Ident("p1", "a", Value()), ""},
      {"test_keyed", 0, "", Value(), ""},
      {"test_keyed", 3, R"({"project":"p1"})", Value(),
       "Resource identity managed by newer provider version"},
      {"test_keyed", -1, R"({"project":"p1"})", Value(), "Unsupported resource identity version"},
      {"test_keyed", 0, R"({"project":"p1","color":"red"})", Value(), "Invalid stored identity"},
      {"test_thing", 0, R"({"id":"t-1"})", Value(), "Resource type test_thing has no identity"},
  };
  for (const auto& c : cases) {
    grpc::ClientContext ctx;
    tfplugin5::UpgradeResourceIdentity::Request req;
    tfplugin5::UpgradeResourceIdentity::Response resp;
    req.set_type_name(c.type);
    req.set_version(c.version);
    req.mutable_raw_identity()->set_json(c.json);
    ASSERT_TRUE(stub_->UpgradeResourceIdentity(&ctx, req, &resp).ok());
    const std::string at = std::string(c.type) + " v" + std::to_string(c.version) + " " + c.json;
    EXPECT_EQ(IdentityOf(resp.upgraded_identity()), c.want) << at;
    if (*c.summary) {
      ASSERT_EQ(resp.diagnostics_size(), 1) << at;
      EXPECT_EQ(resp.diagnostics(0).summary(), c.summary) << at;
    } else {
      EXPECT_EQ(resp.diagnostics_size(), 0) << at << Diags(resp.diagnostics());
    }
  }
}

TEST_F(IdentityTest, ImportByIdentityImportsWhatTheIdWould) {
  Configure();
  PutKeyed("p1", "a");

  auto imported = Import("test_keyed", "", Ident("p1", "a", Value()));
  ASSERT_EQ(imported.diagnostics_size(), 0) << Diags(imported.diagnostics());
  ASSERT_EQ(imported.imported_resources_size(), 1);
  const auto& ir = imported.imported_resources(0);
  const Value st = Keyed(ir.state());
  EXPECT_EQ(Field(st, "id"), Value("p1/a"));
  EXPECT_EQ(Field(st, "project"), Value("p1"));
  EXPECT_EQ(IdentityOf(ir.identity()), Ident("p1", "a", Value()));

  // The read that follows completes the identity (not a change), and answers the private data
  // without the import's mark.
  auto read = Read(st, IdentityOf(ir.identity()), ir.private_());
  ASSERT_EQ(read.diagnostics_size(), 0) << Diags(read.diagnostics());
  EXPECT_EQ(IdentityOf(read.new_identity()), Ident("p1", "a", "z1"));
  EXPECT_EQ(read.private_(), "");
  EXPECT_EQ(Field(Keyed(read.new_state()), "status"), Value("READY"));

  // A value the import identity gave that the object does not have: the first read after the
  // import answers the object's own; any later read refuses the change.
  auto zoned = Import("test_keyed", "", Ident("p1", "a", "z9"));
  ASSERT_EQ(zoned.imported_resources_size(), 1) << Diags(zoned.diagnostics());
  const auto& zir = zoned.imported_resources(0);
  EXPECT_EQ(IdentityOf(zir.identity()), Ident("p1", "a", "z9"));
  auto first = Read(Keyed(zir.state()), IdentityOf(zir.identity()), zir.private_());
  EXPECT_EQ(first.diagnostics_size(), 0) << Diags(first.diagnostics());
  EXPECT_EQ(IdentityOf(first.new_identity()), Ident("p1", "a", "z1"));
  auto later = Read(Keyed(zir.state()), IdentityOf(zir.identity()), first.private_());
  ASSERT_EQ(later.diagnostics_size(), 1);
  EXPECT_EQ(later.diagnostics(0).summary(), "Unexpected Identity Change");

  // By identifier: the identity the imported state gives.
  auto by_id = Import("test_keyed", "p1/a");
  ASSERT_EQ(by_id.diagnostics_size(), 0) << Diags(by_id.diagnostics());
  EXPECT_EQ(IdentityOf(by_id.imported_resources(0).identity()), Ident("p1", "a", Value()));
}

TEST_F(IdentityTest, ARefusedImportIdentityImportsNothing) {
  Configure();
  PutKeyed("p1", "a");
  const Type thing_identity = Type::Object({{"id", Type::Prim(Type::K::String)}});
  struct Case {
    const char* type;
    Value identity;
    const char* detail;  // a text the error's detail (or summary) holds
  };
  const Case cases[] = {
      {"test_keyed", Ident("", "a", Value()), "attribute \"project\": required"},
      {"test_keyed", Ident("p1", Value(), Value()), "attribute \"name\": required"},
      {"test_keyed", Ident("x1", "a", Value()), "attribute \"project\": expected \"p\" and digits"},
      {"test_keyed", Ident("p1", "zz", Value()), "no keyed thing \"p1/zz\" exists"},
      {"test_thing", Value(ValueMap{{"id", Value("t-1")}}), "test_thing has no identity"},
  };
  for (const auto& c : cases) {
    auto resp = Import(c.type, "", c.identity,
                       std::string(c.type) == "test_thing" ? &thing_identity : nullptr);
    const std::string at = std::string(c.type) + " " + c.detail;
    EXPECT_EQ(resp.imported_resources_size(), 0) << at;
    ASSERT_EQ(resp.diagnostics_size(), 1) << at << Diags(resp.diagnostics());
    EXPECT_EQ(resp.diagnostics(0).severity(), tfplugin5::Diagnostic::ERROR) << at;
    const std::string text = resp.diagnostics(0).summary() + " " + resp.diagnostics(0).detail();
    EXPECT_NE(text.find(c.detail), std::string::npos) << at << ": " << text;
  }
}

}  // namespace
}  // namespace plugin::testing
