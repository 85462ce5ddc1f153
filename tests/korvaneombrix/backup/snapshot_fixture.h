#pragma once
// A provider harness with a project and a cluster in the emulator, an API client of its own
// for setting up snapshots, and a virtual clock for the snapshot waits.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/context.h"
#include "client/korvaneombrix/cloud_provider_snapshots.h"
#include "client/korvaneombrix/clusters.h"
#include "korvaneombrix/config.h"
#include "plugin/virtual_clock.h"
#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(&clock); }
  void TearDown() override { h.reset(); }
  // (Re)starts the harness, its waits on `clock` (nullptr: the real clock), with a project and
  // a cluster.
  void Start(plugin::Clock* waits) {
    h.reset();
    std::string err;
    h = ProviderHarness::Start(&err, waits);
    ASSERT_TRUE(h) << err;
    Diags d;
    project = h->CreateProject("backup", &d);
    ASSERT_TRUE(d.ok()) << d.text();
    korvaneombrix::Config conf{"demo-public-key", "demo-private-key", h->emulator().BaseUrl()};
    auto made = conf.NewClient();
    ASSERT_FALSE(made.err) << made.err.message();
    owned = made.value;
    client = owned.get();
    AddCluster(cluster);
  }
  void AddCluster(const std::string& name) {
    korvaneombrix::Cluster c;
    c.Name = name;
    auto made = client->Clusters->Create(base::Context::Background(), project, c);
    ASSERT_FALSE(made.err) << made.err.message();
  }
  korvaneombrix::SnapshotReqPathParameters Path(const std::string& snapshot = "") {
    korvaneombrix::SnapshotReqPathParameters p;
    p.GroupID = project;
    p.ClusterName = cluster;
    p.SnapshotID = snapshot;
    return p;
  }
  // A snapshot taken directly through the API; completed at its next read.
  std::string TakeSnapshot(const std::string& description) {
    korvaneombrix::CloudProviderSnapshot s;
    s.Description = description;
    s.RetentionInDays = 2;
    auto p = Path();
    auto made = client->CloudProviderSnapshots->Create(base::Context::Background(), p, s);
    EXPECT_FALSE(made.err) << made.err.message();
    return made.value.ID;
  }
  // The body of the last authenticated request with this method and path glob.
  nlohmann::json LastBody(const std::string& method, const std::string& path) {
    auto reqs = h->Requests(method, path);
    if (reqs.empty()) return nullptr;
    return nlohmann::json::parse(reqs.back()["body"].get<std::string>());
  }

  plugin::VirtualClock clock;
  std::unique_ptr<ProviderHarness> h;
  std::shared_ptr<korvaneombrix::Client> owned;
  korvaneombrix::Client* client = nullptr;
  std::string project;
  std::string cluster = "c1";
};

}  // namespace kotest
