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

  // Interrupts the operations under way and those already received, as the host's Stop does;
  // operations received later run under a fresh stop context.
  void InterruptOperations();

  // One resource type or data source with its schema (implicit `id` added) and wire type.
  struct TypeInfo {
    std::shared_ptr<Resource> res;
    SchemaMap schema;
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

  std::shared_ptr<Provider> provider_;
  std::once_flag schema_once_;
  tfplugin5::GetProviderSchema::Response schema_;
  std::once_flag provider_type_once_;
  Type provider_type_;

  mutable std::mutex mu_;
  std::map<std::string, std::unique_ptr<TypeInfo>> resources_;
  std::map<std::string, std::unique_ptr<TypeInfo>> data_sources_;
  Meta meta_;
  bool configured_ = false;
  // The stop context of the operations received since the last Stop, which cancels it and
  // puts a fresh one in its place.
  mutable std::mutex stop_mu_;
  std::shared_ptr<base::Context> stop_ = base::Context::WithCancel();
};

}  // namespace plugin
