// The identity of every resource type: its attributes, the identity a state gives, the import
// identifier an import identity stands for, and the values an import identity may not hold.
#include "korvaneombrix/identities.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/registry.h"
#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

using korvaneombrix::EncodeStateID;
using plugin::ResourceIdentity;

const std::string kP = "5f0a0d0e0c0b0a0908070606";  // a project
const std::string kC = "5f0a0d0e0c0b0a0908070607";  // a container
const std::string kS = "5f0a0d0e0c0b0a0908070608";  // a snapshot
const std::string kPeer = "5f0a0d0e0c0b0a0908070609";
const std::string kJob = "5f0a0d0e0c0b0a090807060a";

Value Obj(ValueMap m) { return Value(std::move(m)); }

struct TypeCase {
  std::string type;
  std::function<std::shared_ptr<ResourceIdentity>()> identity;
  std::vector<std::string> required;  // in import blocks
  std::vector<std::string> optional;
};

const std::vector<TypeCase>& Types() {
  static const std::vector<TypeCase> types = {
      {"korvaneombrix_project", korvaneombrix::ProjectIdentity, {"id"}, {}},
      {"korvaneombrix_project_ip_whitelist",
       korvaneombrix::ProjectIPWhitelistIdentity,
       {"project_id"},
       {}},
      {"korvaneombrix_database_user",
       korvaneombrix::DatabaseUserIdentity,
       {"project_id", "username"},
       {}},
      {"korvaneombrix_cluster", korvaneombrix::ClusterIdentity, {"project_id", "name"}, {}},
      {"korvaneombrix_network_container",
       korvaneombrix::NetworkContainerIdentity,
       {"project_id", "container_id"},
       {}},
      {"korvaneombrix_network_peering",
       korvaneombrix::NetworkPeeringIdentity,
       {"project_id", "peer_id"},
       {"provider_name"}},
      {"korvaneombrix_private_ip_mode", korvaneombrix::PrivateIPModeIdentity, {"project_id"}, {}},
      {"korvaneombrix_encryption_at_rest",
       korvaneombrix::EncryptionAtRestIdentity,
       {"project_id"},
       {}},
      {"korvaneombrix_cloud_provider_snapshot",
       korvaneombrix::CloudProviderSnapshotIdentity,
       {"project_id", "cluster_name", "snapshot_id"},
       {}},
      {"korvaneombrix_cloud_provider_snapshot_restore_job",
       korvaneombrix::CloudProviderSnapshotRestoreJobIdentity,
       {"project_id", "cluster_name", "snapshot_restore_job_id"},
       {}},
  };
  return types;
}

// Every resource type has its identity, sound, of the resource's own attribute names.
TEST(Identities, EveryTypeDeclaresItsAttributes) {
  korvaneombrix::Registry reg;
  korvaneombrix::RegisterResources(reg);
  ASSERT_EQ(reg.size(), Types().size());
  for (const TypeCase& t : Types()) {
    SCOPED_TRACE(t.type);
    ASSERT_TRUE(reg.count(t.type));
    const auto& r = reg.at(t.type);
    ASSERT_TRUE(r->identity);
    EXPECT_TRUE(plugin::IdentityProblems(*r->identity).empty());
    EXPECT_EQ(r->identity->version, 0);
    EXPECT_TRUE(r->identity->import_id);
    std::vector<std::string> required, optional;
    for (const auto& a : r->identity->attributes) {
      (a.required_for_import ? required : optional).push_back(a.name);
      EXPECT_EQ(a.type, plugin::Kind::String) << a.name;
      EXPECT_FALSE(a.description.empty()) << a.name;
      if (a.name != "id") {
        EXPECT_TRUE(r->schema.count(a.name)) << a.name << " is no attribute";
      }
    }
    EXPECT_EQ(required, t.required);
    EXPECT_EQ(optional, t.optional);
  }
}

// The identity of a state comes from the resource identifier, which addresses the object, and
// from the attributes while the identifier is not known (the plan of a create).
TEST(Identities, AStateGivesItsIdentity) {
  const Value unknown = Value::Unknown();
  struct Case {
    std::string name;
    std::shared_ptr<ResourceIdentity> identity;
    Value state, want;
  };
  const std::string user_id = EncodeStateID({{"project_id", kP}, {"username", "app-reader"}});
  const std::string cluster_id =
      EncodeStateID({{"cluster_id", "x"}, {"project_id", kP}, {"cluster_name", "my-big-cluster"}});
  const std::string peer_id =
      EncodeStateID({{"project_id", kP}, {"peer_id", kPeer}, {"provider_name", "GCP"}});
  const std::vector<Case> cases = {
      {"project", korvaneombrix::ProjectIdentity(), Obj({{"id", Value(kP)}, {"name", Value("a")}}),
       Obj({{"id", Value(kP)}})},
      {"project, planned", korvaneombrix::ProjectIdentity(), Obj({{"id", unknown}}),
       Obj({{"id", unknown}})},
      {"whitelist", korvaneombrix::ProjectIPWhitelistIdentity(),
       Obj({{"id", Value(EncodeStateID({{"project_id", kP}, {"entries", "10.0.0.0/16"}}))},
            {"project_id", Value(kP)}}),
       Obj({{"project_id", Value(kP)}})},
      {"user", korvaneombrix::DatabaseUserIdentity(),
       Obj({{"id", Value(user_id)}, {"project_id", Value(kP)}, {"username", Value("app-reader")}}),
       Obj({{"project_id", Value(kP)}, {"username", Value("app-reader")}})},
      {"user, planned", korvaneombrix::DatabaseUserIdentity(),
       Obj({{"id", unknown}, {"project_id", unknown}, {"username", Value("app-reader")}}),
       Obj({{"project_id", unknown}, {"username", Value("app-reader")}})},
      // A name changed in the configuration does not rename the cluster: the identifier tells.
      {"cluster, renamed in the configuration", korvaneombrix::ClusterIdentity(),
       Obj({{"id", Value(cluster_id)}, {"project_id", Value(kP)}, {"name", Value("other")}}),
       Obj({{"project_id", Value(kP)}, {"name", Value("my-big-cluster")}})},
      {"container", korvaneombrix::NetworkContainerIdentity(),
       Obj({{"id", Value(EncodeStateID({{"project_id", kP}, {"container_id", kC}}))},
            {"project_id", Value(kP)},
            {"container_id", Value(kC)}}),
       Obj({{"project_id", Value(kP)}, {"container_id", Value(kC)}})},
      {"peering", korvaneombrix::NetworkPeeringIdentity(),
       Obj({{"id", Value(peer_id)},
            {"project_id", Value(kP)},
            {"peer_id", Value(kPeer)},
            {"provider_name", Value("GCP")}}),
       Obj({{"project_id", Value(kP)},
            {"peer_id", Value(kPeer)},
            {"provider_name", Value("GCP")}})},
      {"peering, planned", korvaneombrix::NetworkPeeringIdentity(),
       Obj({{"id", unknown},
            {"project_id", Value(kP)},
            {"peer_id", unknown},
            {"provider_name", Value("AWS")}}),
       Obj({{"project_id", Value(kP)}, {"peer_id", unknown}, {"provider_name", Value("AWS")}})},
      {"private IP mode", korvaneombrix::PrivateIPModeIdentity(),
       Obj({{"id", Value(kP)}, {"project_id", Value(kP)}, {"enabled", Value(true)}}),
       Obj({{"project_id", Value(kP)}})},
      {"encryption at rest", korvaneombrix::EncryptionAtRestIdentity(),
       Obj({{"id", Value(kP)}, {"project_id", Value(kP)}}), Obj({{"project_id", Value(kP)}})},
      {"snapshot", korvaneombrix::CloudProviderSnapshotIdentity(),
       Obj({{"id", Value(EncodeStateID(
                       {{"snapshot_id", kS}, {"project_id", kP}, {"cluster_name", "c-1"}}))},
            {"project_id", Value(kP)},
            {"cluster_name", Value("c-1")},
            {"snapshot_id", Value(kS)}}),
       Obj({{"project_id", Value(kP)},
            {"cluster_name", Value("c-1")},
            {"snapshot_id", Value(kS)}})},
      {"restore job", korvaneombrix::CloudProviderSnapshotRestoreJobIdentity(),
       Obj({{"id",
             Value(EncodeStateID(
                 {{"snapshot_restore_job_id", kJob}, {"project_id", kP}, {"cluster_name", "c1"}}))},
            {"project_id", Value(kP)},
            {"cluster_name", Value("c1")},
            {"snapshot_restore_job_id", Value(kJob)}}),
       Obj({{"project_id", Value(kP)},
            {"cluster_name", Value("c1")},
            {"snapshot_restore_job_id", Value(kJob)}})},
  };
  for (const Case& c : cases) {
    auto got = plugin::DeriveIdentity(*c.identity, c.state);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.err.message();
    EXPECT_EQ(got.value, c.want) << c.name << ": " << Show(got.value);
  }

  // A state that holds a part nowhere has no identity.
  auto none = plugin::DeriveIdentity(*korvaneombrix::ClusterIdentity(),
                                     Obj({{"id", Value::Null()}, {"project_id", Value(kP)}}));
  EXPECT_EQ(none.err.message(), "the state holds no name");
}

// An import identity stands for the user's import form, which the importer splits back into
// the same parts (names with hyphens included).
TEST(Identities, AnImportIdentityGivesTheUsersForm) {
  struct Case {
    std::shared_ptr<ResourceIdentity> identity;
    Value given;
    std::string want;
    std::vector<std::string> names;  // the importer's parts
    size_t free;
  };
  const std::vector<Case> cases = {
      {korvaneombrix::ProjectIdentity(), Obj({{"id", Value(kP)}}), kP, {"project_id"}, 0},
      {korvaneombrix::ProjectIPWhitelistIdentity(),
       Obj({{"project_id", Value(kP)}}),
       kP,
       {"project_id"},
       0},
      {korvaneombrix::DatabaseUserIdentity(),
       Obj({{"project_id", Value(kP)}, {"username", Value("app-reader")}}),
       kP + "-app-reader",
       {"project_id", "username"},
       1},
      {korvaneombrix::ClusterIdentity(),
       Obj({{"project_id", Value(kP)}, {"name", Value("my-big-cluster")}}),
       kP + "-my-big-cluster",
       {"project_id", "cluster_name"},
       1},
      {korvaneombrix::NetworkContainerIdentity(),
       Obj({{"project_id", Value(kP)}, {"container_id", Value(kC)}}),
       kP + "-" + kC,
       {"project_id", "container_id"},
       1},
      {korvaneombrix::NetworkPeeringIdentity(),
       Obj({{"project_id", Value(kP)}, {"peer_id", Value(kPeer)}, {"provider_name", Value("GCP")}}),
       kP + "-" + kPeer + "-GCP",
       {"project_id", "peer_id", "provider_name"},
       2},
      // Left out: the importer reads the provider from the service; the form needs a part.
      {korvaneombrix::NetworkPeeringIdentity(),
       Obj({{"project_id", Value(kP)},
            {"peer_id", Value(kPeer)},
            {"provider_name", Value::Null()}}),
       kP + "-" + kPeer + "-AWS",
       {"project_id", "peer_id", "provider_name"},
       2},
      {korvaneombrix::PrivateIPModeIdentity(),
       Obj({{"project_id", Value(kP)}}),
       kP,
       {"project_id"},
       0},
      {korvaneombrix::EncryptionAtRestIdentity(),
       Obj({{"project_id", Value(kP)}}),
       kP,
       {"project_id"},
       0},
      {korvaneombrix::CloudProviderSnapshotIdentity(),
       Obj({{"project_id", Value(kP)},
            {"cluster_name", Value("my-big-cluster")},
            {"snapshot_id", Value(kS)}}),
       kP + "-my-big-cluster-" + kS,
       {"project_id", "cluster_name", "snapshot_id"},
       1},
      {korvaneombrix::CloudProviderSnapshotRestoreJobIdentity(),
       Obj({{"project_id", Value(kP)},
            {"cluster_name", Value("c1")},
            {"snapshot_restore_job_id", Value(kJob)}}),
       kP + "-c1-" + kJob,
       {"project_id", "cluster_name", "snapshot_restore_job_id"},
       1},
  };
  for (const Case& c : cases) {
    auto got = c.identity->import_id(c.given);
    ASSERT_TRUE(got.ok()) << c.want << ": " << got.err.message();
    EXPECT_EQ(got.value, c.want);
    auto parts = korvaneombrix::ParseImportID(got.value, c.names, c.free);
    ASSERT_TRUE(parts) << got.value;
    for (size_t i = 0; i < c.names.size(); ++i) {
      const Value& v = plugin::Field(c.given, c.identity->attributes[i].name);
      if (!v.is_null()) {
        EXPECT_EQ((*parts)[c.names[i]], v.as_string()) << got.value;
      }
    }
  }
}

// A value of the wrong form is refused naming the attribute and the form, before any request.
TEST(Identities, MalformedImportIdentitiesAreRefused) {
  struct Case {
    std::shared_ptr<ResourceIdentity> identity;
    Value given;
    std::string error;
  };
  const std::vector<Case> cases = {
      {korvaneombrix::ProjectIdentity(), Obj({{"id", Value("my-project")}}),
       "attribute \"id\": expected the project's identifier, 24 hexadecimal digits; got "
       "\"my-project\""},
      {korvaneombrix::ProjectIPWhitelistIdentity(), Obj({{"project_id", Value(kP + "0")}}),
       "attribute \"project_id\": expected the project's identifier, 24 hexadecimal digits"},
      {korvaneombrix::PrivateIPModeIdentity(), Obj({{"project_id", Value("")}}),
       "attribute \"project_id\": expected the project's identifier; it is empty"},
      {korvaneombrix::EncryptionAtRestIdentity(), Obj({{"project_id", Value::Null()}}),
       "attribute \"project_id\": expected the project's identifier, a string"},
      {korvaneombrix::DatabaseUserIdentity(),
       Obj({{"project_id", Value(kP)}, {"username", Value("")}}),
       "attribute \"username\": expected the name of the user; it is empty"},
      // The parts swapped: the name is no project identifier.
      {korvaneombrix::ClusterIdentity(), Obj({{"project_id", Value("c1")}, {"name", Value(kP)}}),
       "attribute \"project_id\": expected the project's identifier, 24 hexadecimal digits; got "
       "\"c1\""},
      {korvaneombrix::NetworkContainerIdentity(),
       Obj({{"project_id", Value(kP)}, {"container_id", Value("vpc-1")}}),
       "attribute \"container_id\": expected the container's identifier, 24 hexadecimal digits"},
      {korvaneombrix::NetworkPeeringIdentity(),
       Obj({{"project_id", Value(kP)},
            {"peer_id", Value("a-b")},
            {"provider_name", Value::Null()}}),
       "attribute \"peer_id\": expected the connection's identifier, text without \"-\"; got "
       "\"a-b\""},
      {korvaneombrix::NetworkPeeringIdentity(),
       Obj({{"project_id", Value(kP)}, {"peer_id", Value(kPeer)}, {"provider_name", Value("aws")}}),
       "attribute \"provider_name\": expected AWS, AZURE or GCP, or leave it out to read it from "
       "the service; got \"aws\""},
      {korvaneombrix::CloudProviderSnapshotIdentity(),
       Obj({{"project_id", Value(kP)},
            {"cluster_name", Value("c1")},
            {"snapshot_id", Value("s1")}}),
       "attribute \"snapshot_id\": expected the snapshot's identifier, 24 hexadecimal digits"},
      {korvaneombrix::CloudProviderSnapshotRestoreJobIdentity(),
       Obj({{"project_id", Value(kP)},
            {"cluster_name", Value("")},
            {"snapshot_restore_job_id", Value(kJob)}}),
       "attribute \"cluster_name\": expected the name of the snapshot's cluster; it is empty"},
      {korvaneombrix::CloudProviderSnapshotRestoreJobIdentity(),
       Obj({{"project_id", Value(kP)},
            {"cluster_name", Value("c1")},
            {"snapshot_restore_job_id", Value("j-1")}}),
       "attribute \"snapshot_restore_job_id\": expected the restore job's identifier, text "
       "without \"-\""},
  };
  for (const Case& c : cases) {
    auto got = c.identity->import_id(c.given);
    ASSERT_FALSE(got.ok()) << c.error << ": gave " << got.value;
    EXPECT_EQ(got.err.message().rfind(c.error, 0), 0u) << got.err.message();
  }
}

}  // namespace
}  // namespace kotest
