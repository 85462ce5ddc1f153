#pragma once
// The host's provider service (tfplugin5.Provider) over a provider definition.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/context.h"
#include "plugin/diagnostics.h"
#include "plugin/schema.h"
#include "plugin/type.h"
#include "proto/tfplugin5.grpc.pb.h"

namespace plugin {

// Serves one provider definition. Schemas are converted on first use, so
// construction is cheap. Every call answers failures as diagnostics.
class GrpcProviderServer final : public tfplugin5::Provider::Service {
 public:
  explicit GrpcProviderServer(std::shared_ptr<Provider> provider);

  grpc::Status GetSchema(grpc::ServerContext*, const tfplugin5::GetProviderSchema::Request*,
                         tfplugin5::GetProviderSchema::Response*) override;
  grpc::Status PrepareProviderConfig(grpc::ServerContext*,
                                     const tfplugin5::PrepareProviderConfig::Request*,
                                     tfplugin5::PrepareProviderConfig::Response*) override;
  grpc::Status ValidateResourceTypeConfig(
      grpc::ServerContext*, const tfplugin5::ValidateResourceTypeConfig::Request*,
      tfplugin5::ValidateResourceTypeConfig::Response*) override;
  grpc::Status ValidateDataSourceConfig(grpc::ServerContext*,
                                        const tfplugin5::ValidateDataSourceConfig::Request*,
                                        tfplugin5::ValidateDataSourceConfig::Response*) override;
  grpc::Status UpgradeResourceState(grpc::ServerContext*,
                                    const tfplugin5::UpgradeResourceState::Request*,
                                    tfplugin5::UpgradeResourceState::Response*) override;
  grpc::Status Configure(grpc::ServerContext*, const tfplugin5::Configure::Request*,
                         tfplugin5::Configure::Response*) override;
  grpc::Status ReadResource(grpc::ServerContext*, const tfplugin5::ReadResource::Request*,
                            tfplugin5::ReadResource::Response*) override;
  grpc::Status PlanResourceChange(grpc::ServerContext*,
                                  const tfplugin5::PlanResourceChange::Request*,
                                  tfplugin5::PlanResourceChange::Response*) override;
  grpc::Status ApplyResourceChange(grpc::ServerContext*,
                                   const tfplugin5::ApplyResourceChange::Request*,
                                   tfplugin5::ApplyResourceChange::Response*) override;
  grpc::Status ImportResourceState(grpc::ServerContext*,
                                   const tfplugin5::ImportResourceState::Request*,
                                   tfplugin5::ImportResourceState::Response*) override;
  grpc::Status ReadDataSource(grpc::ServerContext*, const tfplugin5::ReadDataSource::Request*,
                              tfplugin5::ReadDataSource::Response*) override;
  grpc::Status Stop(grpc::ServerContext*, const tfplugin5::Stop::Request*,
                    tfplugin5::Stop::Response*) override;

  // Resource identity (grpc_identity.cc).
  grpc::Status GetResourceIdentitySchemas(
      grpc::ServerContext*, const tfplugin5::GetResourceIdentitySchemas::Request*,
      tfplugin5::GetResourceIdentitySchemas::Response*) override;
  grpc::Status UpgradeResourceIdentity(grpc::ServerContext*,
                                       const tfplugin5::UpgradeResourceIdentity::Request*,
                                       tfplugin5::UpgradeResourceIdentity::Response*) override;
  // Provider functions (grpc_functions.cc).
  grpc::Status GetFunctions(grpc::ServerContext*, const tfplugin5::GetFunctions::Request*,
                            tfplugin5::GetFunctions::Response*) override;
  grpc::Status CallFunction(grpc::ServerContext*, const tfplugin5::CallFunction::Request*,
                            tfplugin5::CallFunction::Response*) override;
  // Ephemeral resources (grpc_ephemeral.cc).
  grpc::Status ValidateEphemeralResourceConfig(
      grpc::ServerContext*, const tfplugin5::ValidateEphemeralResourceConfig::Request*,
      tfplugin5::ValidateEphemeralResourceConfig::Response*) override;
  grpc::Status OpenEphemeralResource(grpc::ServerContext*,
                                     const tfplugin5::OpenEphemeralResource::Request*,
                                     tfplugin5::OpenEphemeralResource::Response*) override;
  grpc::Status RenewEphemeralResource(grpc::ServerContext*,
                                      const tfplugin5::RenewEphemeralResource::Request*,
                                      tfplugin5::RenewEphemeralResource::Response*) override;
  grpc::Status CloseEphemeralResource(grpc::ServerContext*,
                                      const tfplugin5::CloseEphemeralResource::Request*,
                                      tfplugin5::CloseEphemeralResource::Response*) override;
  // List resources and generated configuration (grpc_list.cc).
  grpc::Status ValidateListResourceConfig(
      grpc::ServerContext*, const tfplugin5::ValidateListResourceConfig::Request*,
      tfplugin5::ValidateListResourceConfig::Response*) override;
  grpc::Status ListResource(grpc::ServerContext*, const tfplugin5::ListResource::Request*,
                            grpc::ServerWriter<tfplugin5::ListResource::Event>*) override;
  grpc::Status GenerateResourceConfig(grpc::ServerContext*,
                                      const tfplugin5::GenerateResourceConfig::Request*,
                                      tfplugin5::GenerateResourceConfig::Response*) override;

  // Interrupts the operations under way and those already received, as the host's Stop does;
  // operations received later run under a fresh stop context.
  void InterruptOperations();

  // One resource type or data source with its schema (implicit `id` added) and wire type.
  struct TypeInfo {
    std::shared_ptr<Resource> res;
    SchemaMap schema;
    Type type;
  };

  // An ephemeral type or a list resource's `config` block: its schema and rule (as a resource
  // holds them, so that validation is shared) and its wire type.
  struct BlockInfo {
    std::shared_ptr<Resource> res;
    Type type;
  };

 private:
  // The type's info; null, with an error diagnostic, for a name the provider does not serve.
  const TypeInfo* Lookup(const std::string& name, bool data_source, Diagnostics* diags);
  // The wire type of the provider configuration, built on first use.
  const Type& ProviderType();
  // The stop context of an operation received now; take it first thing in the call.
  std::shared_ptr<const base::Context> StopContext() const;
  // The provider value, or an error when configure has not run yet or `stop` is cancelled.
  Result<Meta> CurrentMeta(const base::Context& stop) const;
  // The ephemeral type or list resource; null, with an error diagnostic, for a name the provider
  // does not serve.
  const BlockInfo* LookupBlock(const std::string& name, bool list, Diagnostics* diags);
  // The newer parts of the schema answer: functions, ephemeral and list schemas, capabilities.
  void AddNewerSchemas(tfplugin5::GetProviderSchema::Response* out) const;

  // Identity in the answers that carry state (grpc_identity.cc); each runs after the answer is
  // built and reads the state from it.
  void AnswerReadIdentity(const tfplugin5::ReadResource::Request& req,
                          tfplugin5::ReadResource::Response* resp);
  void AnswerPlanIdentity(const tfplugin5::PlanResourceChange::Request& req,
                          tfplugin5::PlanResourceChange::Response* resp);
  void AnswerApplyIdentity(const tfplugin5::ApplyResourceChange::Request& req,
                           tfplugin5::ApplyResourceChange::Response* resp);
  void AnswerImportIdentity(const tfplugin5::ImportResourceState::Request& req,
                            tfplugin5::ImportResourceState::Response* resp);
  // The import identifier of an import request: its id, or the one the type makes of the
  // identity given; false, with an error diagnostic, when the identity is refused.
  bool ImportIdentifier(const TypeInfo& ti, const tfplugin5::ImportResourceState::Request& req,
                        std::string* id, Diagnostics* diags);

  std::shared_ptr<Provider> provider_;
  std::once_flag schema_once_;
  tfplugin5::GetProviderSchema::Response schema_;
  std::once_flag provider_type_once_;
  Type provider_type_;

  mutable std::mutex mu_;
  std::map<std::string, std::unique_ptr<TypeInfo>> resources_;
  std::map<std::string, std::unique_ptr<TypeInfo>> data_sources_;
  std::map<std::string, std::unique_ptr<BlockInfo>> ephemerals_;
  std::map<std::string, std::unique_ptr<BlockInfo>> lists_;
  Meta meta_;
  bool configured_ = false;
  // The stop context of the operations received since the last Stop, which cancels it and
  // puts a fresh one in its place.
  mutable std::mutex stop_mu_;
  std::shared_ptr<base::Context> stop_ = base::Context::WithCancel();
};

}  // namespace plugin
