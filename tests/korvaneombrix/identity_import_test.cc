// Import by identity through the real provider against the emulator, as the host does it:
// ImportResourceState with an identity and no identifier, then ReadResource with the identity
// it answered. It must import what the import identifier imports, and fail as that does.
#include <gtest/gtest.h>

#include "client/korvaneombrix/containers.h"
#include "client/korvaneombrix/database_users.h"
#include "client/korvaneombrix/peers.h"
#include "client/korvaneombrix/project_ip_whitelist.h"
#include "korvaneombrix/registry.h"
#include "plugin/identity.h"
#include "plugin/msgpack_codec.h"
#include "plugin/timeouts.h"
#include "plugin/type.h"
#include "tests/korvaneombrix/backup/snapshot_fixture.h"

namespace kotest {
namespace {

// The outcome of an import and the read after it.
struct Imported {
  Value state;     // as the read answered it (null when nothing was imported)
  Value identity;  // the read's identity
  Diags diags;
};

void AddErrors(const google::protobuf::RepeatedPtrField<tfplugin5::Diagnostic>& in, Diags* out) {
  for (const auto& d : in)
    if (d.severity() == tfplugin5::Diagnostic::ERROR)
      out->errors.push_back(d.summary() + ": " + d.detail());
}

class IdentityImportTest : public BackupTest {
 protected:
  void SetUp() override {
    cluster = "my-big-cluster";
    ASSERT_NO_FATAL_FAILURE(BackupTest::SetUp());
    korvaneombrix::RegisterResources(types);
    const base::Context* ctx = base::Context::Background();
    korvaneombrix::DatabaseUser u;
    u.username = "app-reader";
    u.database_name = "admin";
    u.group_id = project;
    ASSERT_FALSE(client->database_users->Create(ctx, project, u).err);
    korvaneombrix::Container k;
    k.provider_name = "GCP";
    k.ombrix_cidr_block = "192.168.0.0/18";
    auto made = client->containers->Create(ctx, project, k);
    ASSERT_FALSE(made.err) << made.err.message();
    korvaneombrix::Peer p;
    p.container_id = made.value.id;
    p.provider_name = "GCP";
    p.gcp_project_id = "customer-project";
    p.network_name = "customer-network";
    auto peered = client->peers->Create(ctx, project, p);
    ASSERT_FALSE(peered.err) << peered.err.message();
    peer = peered.value.id;
    ASSERT_NO_FATAL_FAILURE(TakeSnapshot("for import", &snapshot));
    auto path = Path(snapshot);  // read once, so that it completes
    ASSERT_FALSE(client->cloud_provider_snapshots->GetOneCloudProviderSnapshot(ctx, path).err);
  }

  // Imports by `identity` (null: by `id`), then reads what was imported with the identity
  // the import answered.
  Imported Import(const std::string& type, const Value& identity, const std::string& id = "") {
    const plugin::Resource& r = *types.at(type);
    const plugin::Type state_type = plugin::ImpliedType(plugin::ServedSchema(r), true);
    const plugin::Type id_type = plugin::IdentityType(*r.identity);
    Imported out;
    grpc::ClientContext ctx;
    tfplugin5::ImportResourceState::Request req;
    tfplugin5::ImportResourceState::Response resp;
    req.set_type_name(type);
    req.set_id(id);
    if (!identity.is_null())
      req.mutable_identity()->mutable_identity_data()->set_msgpack(
          plugin::MsgpackEncode(identity, id_type).value);
    EXPECT_TRUE(h->stub().ImportResourceState(&ctx, req, &resp).ok());
    AddErrors(resp.diagnostics(), &out.diags);
    if (!out.diags.ok()) {
      EXPECT_EQ(resp.imported_resources_size(), 0) << "imported despite " << out.diags.text();
      return out;
    }
    if (resp.imported_resources_size() != 1) {
      out.diags.errors.push_back("the import answered no single object");
      return out;
    }
    const auto& imported = resp.imported_resources(0);
    grpc::ClientContext read_ctx;
    tfplugin5::ReadResource::Request read;
    tfplugin5::ReadResource::Response got;
    read.set_type_name(type);
    *read.mutable_current_state() = imported.state();
    *read.mutable_current_identity() = imported.identity();
    read.set_private_(imported.private_());
    EXPECT_TRUE(h->stub().ReadResource(&read_ctx, read, &got).ok());
    AddErrors(got.diagnostics(), &out.diags);
    auto state = plugin::MsgpackDecode(got.new_state().msgpack(), state_type);
    auto ident = plugin::MsgpackDecode(got.new_identity().identity_data().msgpack(), id_type);
    if (!state.ok() || !ident.ok())
      out.diags.errors.push_back("undecodable answer: " + state.err.message() +
                                 ident.err.message());
    out.state = state.value;
    out.identity = ident.value;
    return out;
  }

  korvaneombrix::Registry types;
  std::string peer, snapshot;
};

TEST_F(IdentityImportTest, AnIdentityImportsWhatItsImportIdentifierImports) {
  struct Case {
    const char* type;
    ValueMap identity;
    std::string id;
  };
  const std::string p = project;
  const std::vector<Case> cases = {
      {"korvaneombrix_project", {{"id", Value(p)}}, p},
      {"korvaneombrix_project_ip_whitelist", {{"project_id", Value(p)}}, p},
      {"korvaneombrix_database_user",
       {{"project_id", Value(p)}, {"username", Value("app-reader")}},
       p + "-app-reader"},
      {"korvaneombrix_cluster",
       {{"project_id", Value(p)}, {"name", Value(cluster)}},
       p + "-" + cluster},
      {"korvaneombrix_cloud_provider_snapshot",
       {{"project_id", Value(p)},
        {"cluster_name", Value(cluster)},
        {"snapshot_id", Value(snapshot)}},
       p + "-" + cluster + "-" + snapshot},
      // The provider name left out is read from the service.
      {"korvaneombrix_network_peering",
       {{"project_id", Value(p)}, {"peer_id", Value(peer)}, {"provider_name", Value::Null()}},
       p + "-" + peer + "-GCP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    if (std::string(c.type) == "korvaneombrix_project_ip_whitelist") {
      std::vector<korvaneombrix::ProjectIPWhitelist> entries(1);
      entries[0].cidr_block = "10.1.0.0/16";
      ASSERT_FALSE(
          client->project_ip_whitelist->Create(base::Context::Background(), project, entries).err);
    }
    Imported by_id = Import(c.type, Value::Null(), c.id);
    ASSERT_TRUE(by_id.diags.ok()) << by_id.diags.text();
    Imported by_identity = Import(c.type, Value(c.identity));
    ASSERT_TRUE(by_identity.diags.ok()) << by_identity.diags.text();
    EXPECT_FALSE(by_identity.state.is_null());
    EXPECT_EQ(by_identity.state, by_id.state) << Show(by_identity.state);
    EXPECT_EQ(by_identity.identity, by_id.identity) << Show(by_identity.identity);
    for (const auto& [name, v] : c.identity) {
      if (!v.is_null()) {
        EXPECT_EQ(Attr(by_identity.identity, name), v) << name;
      }
    }
  }
  Imported peering = Import(
      "korvaneombrix_network_peering",
      Value(ValueMap{
          {"project_id", Value(p)}, {"peer_id", Value(peer)}, {"provider_name", Value::Null()}}));
  EXPECT_EQ(Attr(peering.identity, "provider_name"), Value("GCP"));
}

// An object the service does not hold fails with the importer's message, naming it; a
// malformed value fails before any request. Nothing is imported either way.
TEST_F(IdentityImportTest, AWrongIdentityFailsAsItsImportIdentifierDoes) {
  struct Case {
    const char* type;
    ValueMap identity;
    std::string error;
    bool reaches_service;
  };
  const std::string p = project;
  const std::string other = "0123456789abcdef01234567";
  const std::vector<Case> cases = {
      {"korvaneombrix_cluster",
       {{"project_id", Value(p)}, {"name", Value("no-such-cluster")}},
       "couldn't import cluster no-such-cluster in project " + p + ", error",
       true},
      {"korvaneombrix_database_user",
       {{"project_id", Value(other)}, {"username", Value("app-reader")}},
       "couldn't import user app-reader in project " + other + ", error",
       true},
      {"korvaneombrix_cloud_provider_snapshot",
       {{"project_id", Value(p)}, {"cluster_name", Value(cluster)}, {"snapshot_id", Value(other)}},
       "couldn't import snapshot " + cluster + " in project " + p + ", error",
       true},
      {"korvaneombrix_project",
       {{"id", Value(other)}},
       "couldn't import a project: the service holds no project \"" + other + "\"",
       true},
      {"korvaneombrix_private_ip_mode",
       {{"project_id", Value(other)}},
       "couldn't import a private IP mode: the service holds no project \"" + other + "\"",
       true},
      {"korvaneombrix_encryption_at_rest",
       {{"project_id", Value(other)}},
       "couldn't import an encryption at rest: the service holds no project \"" + other + "\"",
       true},
      {"korvaneombrix_cluster",
       {{"project_id", Value("my-project")}, {"name", Value(cluster)}},
       "Invalid import identity: attribute \"project_id\": expected the project's identifier, 24 "
       "hexadecimal digits; got \"my-project\"",
       false},
      {"korvaneombrix_network_peering",
       {{"project_id", Value(p)}, {"peer_id", Value(peer)}, {"provider_name", Value("")}},
       "Invalid import identity: attribute \"provider_name\": expected the cloud provider of the "
       "peer network; it is empty",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    h->emulator().ClearJournal();
    Imported got = Import(c.type, Value(c.identity));
    EXPECT_TRUE(got.diags.Has(c.error)) << got.diags.text();
    EXPECT_TRUE(got.state.is_null());
    bool reached = false;
    for (const auto& r : h->emulator().Journal())
      reached = reached || r.value("authenticated", false);
    EXPECT_EQ(reached, c.reaches_service);
  }
}

}  // namespace
}  // namespace kotest
