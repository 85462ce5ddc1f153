#pragma once
// A test harness that serves the real provider definition in process over a
// real gRPC channel, against an in-process emulator, and drives it the way the
// host does: GetSchema, Configure, Validate*, Plan/Apply/Read/Import, ReadDataSource.
// Values are plugin::Value objects (maps, sets as lists); the harness encodes
// them as msgpack DynamicValues under each type's wire type.

#include <grpcpp/grpcpp.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emulator/server.h"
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

class ProviderHarness {
 public:
  // Starts the emulator and the provider server and configures the provider
  // with the emulator's key pair and base URL. Null with *error on failure.
  static std::unique_ptr<ProviderHarness> Start(std::string* error);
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

  // Plan from nothing, then apply; also checks the apply kept every known planned value.
  StateResult Create(const std::string& type, const Value& config);
  // Creates a project named `name` and returns its id ("" with the failure in `diags`).
  std::string CreateProject(const std::string& name, Diags* diags);
  // Apply with planned and config null.
  StateResult Destroy(const std::string& type, const Value& state, const std::string& priv = "");

  // The authenticated requests in the emulator's journal with this method whose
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
