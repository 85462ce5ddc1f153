#pragma once
// A test harness that serves the real provider definition in process over a
// real gRPC channel, against an in-process emulator, and drives it the way the
// host does: GetSchema, Configure, Validate*, Plan/Apply/Read/Import, ReadDataSource,
// ListResource and GenerateResourceConfig.
// Values are plugin::Value objects (maps, sets as lists); the harness encodes
// them as msgpack DynamicValues under each type's wire type.

#include <grpcpp/grpcpp.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emulator/server.h"
#include "plugin/clock.h"
#include "plugin/schema.h"
#include "plugin/type.h"
#include "plugin/value.h"
#include "proto/tfplugin5.grpc.pb.h"

namespace kotest {

using plugin::Value;
using plugin::ValueList;
using plugin::ValueMap;

// The diagnostics of one call, as "summary: detail" texts.
struct Diags {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  bool ok() const { return errors.empty(); }
  // Every error joined by "; " (for assertion messages).
  std::string text() const;
  // True when some error contains `part`.
  bool Has(const std::string& part) const;
};

// The answer of PlanResourceChange.
struct PlanResult {
  Value planned;
  std::vector<std::string> requires_replace;  // paths as "attr", "attr.0.sub", "attr.key"
  std::string priv;
  Diags diags;
};

// The answer of Apply, Read, Import (+ the read after it) and ReadDataSource.
struct StateResult {
  Value state;
  std::string priv;
  Diags diags;
};

// One event of a listing.
struct ListedEvent {
  std::string display_name;
  Value identity;  // null when the event carries none
  Value object;    // the listed state; null unless it was asked for
  Diags diags;
};

// The answer of ListResource: its events in order, and every event's diagnostics together.
struct ListResult {
  std::vector<ListedEvent> events;
  Diags diags;
};

// One update of a lifecycle: the configuration it applies and the attributes whose change must
// replace the object (none: an update in place).
struct Change {
  Value config = {};  // null: the lifecycle has no update
  std::vector<std::string> replaces = {};
};

// The results of a lifecycle's steps so far.
struct LifecycleRun {
  StateResult created, refreshed;
  StateResult updated;  // the object's latest state: the refreshed one when there is no update
  StateResult imported, destroyed;
  bool complete = false;  // every step ran and passed its checks
};

// A resource's whole lifecycle as the host runs it (see ProviderHarness::RunLifecycle).
struct Lifecycle {
  std::string type;
  Value config;
  Change change = {};
  // How the import names the object; "{attr}" stands for that attribute of its latest state.
  std::string import_id = "{id}";
  // Attributes that a read cannot bring back (secrets): left out of the import's checks.
  std::vector<std::string> import_unread = {};
  // Attributes that the import reads in the service's form, which must plan no change all the
  // same: left out of the comparison of the imported state with the object.
  std::vector<std::string> import_service_form = {};
  // Attributes that the import reads in another spelling than the configuration's: the plan
  // after the import updates them alone (the test's hooks check that update).
  std::vector<std::string> import_respelled = {};
  // Checks and set-ups run at their step with the results so far: after the create, after the
  // plan with no changes (before the update), after the update, after the import (before the
  // destroy). A hook that applies a further change stores the new state in `updated`, which the
  // destroy then removes.
  std::function<void(LifecycleRun&)> after_create = {}, before_update = {}, after_update = {},
                                     after_import = {};
};

class ProviderHarness {
 public:
  // Starts the emulator and the provider server and configures the provider
  // with the emulator's key pair and base URL; waits run on `clock` (nullptr: the real
  // clock). Null with *error on failure.
  static std::unique_ptr<ProviderHarness> Start(std::string* error, plugin::Clock* clock = nullptr);
  ~ProviderHarness();

  ko::emulator::Emulator& emulator() { return emulator_; }
  tfplugin5::Provider::Stub& stub() { return *stub_; }
  // The GetSchema answer.
  const tfplugin5::GetProviderSchema::Response& schema() const { return schema_; }

  // The full config object of a type as the host sends it: attributes left
  // out are null, nested blocks left out are empty lists.
  Value Config(const std::string& type, ValueMap attrs, bool data_source = false) const;

  Diags Validate(const std::string& type, const Value& config, bool data_source = false);
  // Plans with the host's proposal (prior merged with config).
  PlanResult Plan(const std::string& type, const Value& prior, const Value& config,
                  const std::string& prior_private = "");
  StateResult Apply(const std::string& type, const Value& prior, const Value& planned,
                    const Value& config, const std::string& planned_private);
  StateResult Read(const std::string& type, const Value& state, const std::string& priv = "");
  // ImportResourceState, then ReadResource of the one imported object, as the host does.
  StateResult Import(const std::string& type, const std::string& id);
  StateResult ReadData(const std::string& type, const Value& config);
  // ValidateListResourceConfig of the list resource `type` with its `config` block.
  Diags ValidateList(const std::string& type, const ValueMap& config);
  // ListResource of `type` with its `config` block (attributes left out are null), reading the
  // stream to its end as the host does.
  ListResult List(const std::string& type, const ValueMap& config, bool include_object,
                  int64_t limit = 100);
  // GenerateResourceConfig for a state of `type`; the configuration in `state`.
  StateResult GenerateConfig(const std::string& type, const Value& state);

  // Plan from nothing, then apply; also checks the apply kept every known planned value.
  StateResult Create(const std::string& type, const Value& config);
  // Creates a project named `name` and returns its id ("" with the failure in `diags`).
  std::string CreateProject(const std::string& name, Diags* diags);
  // Apply with planned and config null.
  StateResult Destroy(const std::string& type, const Value& state, const std::string& priv = "");
  // Runs create, a refresh and a second plan that must change nothing, the change (replacement
  // or in place, as declared; a replacement also lists "id") and a plan after it that changes
  // nothing, an import into an empty state that matches the object and plans no change, and
  // destroy; each failure is reported as a test failure and a failed step ends the run.
  LifecycleRun RunLifecycle(const Lifecycle& l);

  // The authenticated requests in the emulator's journal with this method ("*" for any) whose
  // raw path below the API base path matches the glob `path` (e.g. "groups/*/whitelist").
  std::vector<nlohmann::json> Requests(const std::string& method, const std::string& path);

  // The host's proposed new state: config values, computed ones left null taken from prior.
  Value Proposed(const std::string& type, const Value& prior, const Value& config) const;
  // The object as operations read it (null attributes as their kind's zero
  // value), so that states that differ only in null against "" or 0 compare equal.
  Value Presented(const std::string& type, const Value& state) const;
  // The paths where a known planned value differs in the applied state ("" when none).
  std::string ApplyInconsistency(const std::string& type, const Value& planned,
                                 const Value& applied) const;

 private:
  ProviderHarness() = default;
  struct TypeInfo {
    plugin::SchemaMap schema;  // with the implicit id
    plugin::Type type;
  };
  const TypeInfo& Info(const std::string& type, bool data_source) const;
  std::string Encode(const TypeInfo& t, const Value& v) const;
  Value Decode(const TypeInfo& t, const std::string& bytes, Diags* diags) const;
  // The state an Apply or Read answered with, its private blob and its diagnostics.
  template <class Resp>
  StateResult NewState(const TypeInfo& t, const grpc::Status& st, const Resp& resp) const;

  ko::emulator::Emulator emulator_;
  std::shared_ptr<plugin::Provider> definition_;
  std::unique_ptr<grpc::Service> service_;
  std::unique_ptr<grpc::Server> server_;
  std::unique_ptr<tfplugin5::Provider::Stub> stub_;
  tfplugin5::GetProviderSchema::Response schema_;
  std::map<std::string, TypeInfo> resources_, data_sources_;
  std::map<std::string, plugin::Type> list_types_, identity_types_;
};

// A whole-value text for assertion messages.
std::string Show(const Value& v);
// The attribute `name` of an object value (null when absent).
const Value& Attr(const Value& obj, const std::string& name);

}  // namespace kotest

namespace plugin {
// Lets assertion messages show values.
void PrintTo(const Value& v, std::ostream* os);
}  // namespace plugin
