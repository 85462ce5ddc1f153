// The provider service: the newer parts of the schema answer, and the lookup of ephemeral types
// and list resources.
#include "base/log.h"
#include "plugin/ephemeral.h"
#include "plugin/feature_schemas.h"
#include "plugin/grpc_provider.h"
#include "plugin/list_resource.h"
#include "plugin/schema_convert.h"

namespace plugin {

void GrpcProviderServer::AddNewerSchemas(tfplugin5::GetProviderSchema::Response* out) const {
  for (const auto& [name, f] : provider_->functions)
    if (f) (*out->mutable_functions())[name] = FunctionProto(*f);
  for (const auto& [name, e] : provider_->ephemeral_resources)
    if (e) (*out->mutable_ephemeral_resource_schemas())[name] = EphemeralSchemaProto(e->schema);
  bool generates = false;
  for (const auto& [name, l] : provider_->list_resources) {
    if (!l) continue;
    auto it = provider_->resources.find(name);
    if (it == provider_->resources.end() || !it->second || !it->second->identity) {
      // The host needs the managed type's identity for every result.
      base::Log("WARN", "list resource " + name + " is not served: no managed type with identity");
      continue;
    }
    (*out->mutable_list_resource_schemas())[name] = ProviderSchemaProto(l->schema);
    generates = true;
  }
  for (const auto& [name, r] : provider_->resources)
    if (r && r->generate_config) generates = true;
  // Only a provider that lists objects (or generates configuration its own way) says it
  // generates configuration; the others answer the schema they always did.
  if (generates) out->mutable_server_capabilities()->set_generate_resource_config(true);
}

const GrpcProviderServer::BlockInfo* GrpcProviderServer::LookupBlock(const std::string& name,
                                                                     bool list,
                                                                     Diagnostics* diags) {
  std::shared_ptr<Resource> res;
  if (list) {
    auto it = provider_->list_resources.find(name);
    if (it != provider_->list_resources.end() && it->second && provider_->resources.count(name)) {
      res = std::make_shared<Resource>();
      res->schema = it->second->schema;
      res->validate = it->second->validate;
    }
  } else {
    auto it = provider_->ephemeral_resources.find(name);
    if (it != provider_->ephemeral_resources.end() && it->second) {
      res = std::make_shared<Resource>();
      res->schema = it->second->schema;
      res->validate = it->second->validate;
    }
  }
  if (!res) {
    AddError(diags, std::string(list ? "unknown list resource type: "
                                     : "unknown ephemeral resource type: ") +
                        name);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(mu_);
  auto& slot = (list ? lists_ : ephemerals_)[name];
  if (!slot) {
    auto info = std::make_unique<BlockInfo>();
    info->type = ImpliedType(res->schema, false);
    info->res = std::move(res);
    slot = std::move(info);
  }
  return slot.get();
}

}  // namespace plugin
