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
#include "korvaneombrix/provider.h"
#include "plugin/msgpack_codec.h"
#include "plugin/timeouts.h"
#include "plugin/type.h"
#include "plugin/virtual_clock.h"
#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start(&clock)); }
  void TearDown() override { h.reset(); }
  // (Re)starts the harness, its waits on `clock` (nullptr: the real clock), with a project and
  // a cluster. A failed step is a fatal failure: callers wrap it in ASSERT_NO_FATAL_FAILURE.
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
    ASSERT_NO_FATAL_FAILURE(AddCluster(cluster));
  }
  // Creates a cluster through the API; a fatal failure when the service refuses it.
  void AddCluster(const std::string& name) {
    ASSERT_NE(client, nullptr) << "no API client: the harness did not start";
    korvaneombrix::Cluster c;
    c.name = name;
    auto made = client->clusters->Create(base::Context::Background(), project, c);
    ASSERT_FALSE(made.err) << made.err.message();
  }
  korvaneombrix::SnapshotReqPathParameters Path(const std::string& snapshot = "") {
    korvaneombrix::SnapshotReqPathParameters p;
    p.group_id = project;
    p.cluster_name = cluster;
    p.snapshot_id = snapshot;
    return p;
  }
  // A snapshot taken directly through the API, its identifier in `id`; completed at its next
  // read. A fatal failure when the service refuses it.
  void TakeSnapshot(const std::string& description, std::string* id) {
    ASSERT_NE(client, nullptr) << "no API client: the harness did not start";
    korvaneombrix::CloudProviderSnapshot s;
    s.description = description;
    s.retention_in_days = 2;
    auto p = Path();
    auto made = client->cloud_provider_snapshots->Create(base::Context::Background(), p, s);
    ASSERT_FALSE(made.err) << made.err.message();
    ASSERT_FALSE(made.value.id.empty()) << "the service answered a snapshot without an id";
    *id = made.value.id;
  }
  // The attribute paths ("a.b") of the errors that validating `config` of resource `type`
  // gives, in order; an error without a path reads as "".
  std::vector<std::string> ErrorPaths(const std::string& type, const Value& config) {
    auto def = korvaneombrix::Provider();
    plugin::Type t = plugin::ImpliedType(plugin::ServedSchema(*def->resources.at(type)), true);
    auto bytes = plugin::MsgpackEncode(config, t);
    EXPECT_FALSE(bytes.err) << bytes.err.message();
    tfplugin5::ValidateResourceTypeConfig::Request req;
    tfplugin5::ValidateResourceTypeConfig::Response resp;
    req.set_type_name(type);
    req.mutable_config()->set_msgpack(bytes.value);
    grpc::ClientContext ctx;
    EXPECT_TRUE(h->stub().ValidateResourceTypeConfig(&ctx, req, &resp).ok());
    std::vector<std::string> paths;
    for (const auto& d : resp.diagnostics()) {
      std::string path;
      for (const auto& step : d.attribute().steps())
        path += (path.empty() ? "" : ".") + step.attribute_name();
      paths.push_back(path);
    }
    return paths;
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
