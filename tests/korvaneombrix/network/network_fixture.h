#pragma once
// A provider harness with a project, whose network waits run in virtual time.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "plugin/virtual_clock.h"
#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {

class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start(&clock)); }
  // (Re)starts the harness, its waits on `clock` (nullptr: the real clock), with a project.
  void Start(plugin::Clock* waits) {
    h.reset();
    std::string err;
    h = ProviderHarness::Start(&err, waits);
    ASSERT_TRUE(h) << err;
    Diags d;
    project = h->CreateProject("net", &d);
    ASSERT_TRUE(d.ok()) << d.text();
  }

  // The JSON body of the only request with this method and path glob.
  nlohmann::json OnlyBody(const std::string& method, const std::string& path) {
    auto found = h->Requests(method, path);
    EXPECT_EQ(found.size(), 1u) << method << " " << path;
    if (found.size() != 1) return nullptr;
    return nlohmann::json::parse(found[0]["body"].get<std::string>());
  }
  // Forces emulator state ({"kind", "id", "set"/"remove"}) in the project.
  void Force(nlohmann::json spec) {
    spec["projectId"] = project;
    std::string err;
    ASSERT_TRUE(h->emulator().ForceState(spec, &err)) << err;
  }
  // Plans the config against the state and expects no change.
  void ExpectNoChange(const std::string& type, const StateResult& s, const Value& config) {
    PlanResult again = h->Plan(type, s.state, config, s.priv);
    ASSERT_TRUE(again.diags.ok()) << again.diags.text();
    EXPECT_EQ(again.planned, s.state) << Show(again.planned) << "\n" << Show(s.state);
  }

  // Plans the config against the state: an update of `attr` alone (another spelling), which
  // replaces nothing, sends no request and stores the planned value.
  void ExpectRespelling(const std::string& type, const StateResult& s, const Value& config,
                        const std::string& attr) {
    PlanResult plan = h->Plan(type, s.state, config, s.priv);
    ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
    EXPECT_TRUE(plan.requires_replace.empty());
    EXPECT_EQ(Attr(plan.planned, attr), Attr(config, attr));
    plugin::ValueMap rest = plan.planned.as_map();
    rest[attr] = Attr(s.state, attr);
    EXPECT_EQ(Value(rest), s.state) << "only " << attr << " changes";
    h->emulator().ClearJournal();
    StateResult applied = h->Apply(type, s.state, plan.planned, config, plan.priv);
    ASSERT_TRUE(applied.diags.ok()) << applied.diags.text();
    EXPECT_EQ(applied.state, plan.planned);
    EXPECT_TRUE(h->emulator().Journal().empty()) << "no request at all";
  }

  plugin::VirtualClock clock;  // first, so that it outlives every wait
  std::unique_ptr<ProviderHarness> h;
  std::string project;
};

}  // namespace kotest
