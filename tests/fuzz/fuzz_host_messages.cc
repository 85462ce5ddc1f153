// Hostile host messages against the real provider definition: configurations, planned and
// stored states (msgpack, and the stored JSON state) for every resource type and data
// source, through the protocol service the host calls. Every answer is valid protobuf that
// the host can parse back (strings are UTF-8).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "korvaneombrix/provider.h"
#include "plugin/grpc_provider.h"

namespace {

struct Fixture {
  std::shared_ptr<plugin::Provider> provider = korvaneombrix::Provider();
  plugin::GrpcProviderServer server{provider};
  std::vector<std::string> resources, data_sources;
  Fixture() {
    for (const auto& [name, r] : provider->resources) resources.push_back(name);
    for (const auto& [name, r] : provider->data_sources) data_sources.push_back(name);
  }
};

template <class M>
void MustRoundTrip(const M& m) {
  M back;
  if (!back.ParseFromString(m.SerializeAsString())) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;  // never configured: no operation reaches the network
  if (size < 2) return 0;
  const uint8_t op = data[0] % 7;
  const std::string& type = f.resources[data[1] % f.resources.size()];
  const std::string& ds = f.data_sources[data[1] % f.data_sources.size()];
  // The rest is up to three values separated by 0xFF 0x00 (an unlikely msgpack pair).
  std::vector<std::string> parts(3);
  size_t k = 0;
  for (size_t i = 2; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0x00 && k < 2) {
      ++k;
      ++i;
      continue;
    }
    parts[k].push_back(static_cast<char>(data[i]));
  }
  switch (op) {
    case 0: {
      tfplugin5::ValidateResourceTypeConfig::Request req;
      tfplugin5::ValidateResourceTypeConfig::Response resp;
      req.set_type_name(type);
      req.mutable_config()->set_msgpack(parts[0]);
      f.server.ValidateResourceTypeConfig(nullptr, &req, &resp);
      MustRoundTrip(resp);
      break;
    }
    case 1: {
      tfplugin5::ValidateDataSourceConfig::Request req;
      tfplugin5::ValidateDataSourceConfig::Response resp;
      req.set_type_name(ds);
      req.mutable_config()->set_msgpack(parts[0]);
      f.server.ValidateDataSourceConfig(nullptr, &req, &resp);
      MustRoundTrip(resp);
      break;
    }
    case 2:
    case 3: {
      tfplugin5::PlanResourceChange::Request req;
      tfplugin5::PlanResourceChange::Response resp;
      req.set_type_name(type);
      req.mutable_prior_state()->set_msgpack(parts[0]);
      req.mutable_config()->set_msgpack(parts[1]);
      req.mutable_proposed_new_state()->set_msgpack(op == 2 ? parts[1] : parts[2]);
      f.server.PlanResourceChange(nullptr, &req, &resp);
      MustRoundTrip(resp);
      break;
    }
    case 4: {
      tfplugin5::UpgradeResourceState::Request req;
      tfplugin5::UpgradeResourceState::Response resp;
      req.set_type_name(type);
      req.set_version(data[1] % 3);
      req.mutable_raw_state()->set_json(parts[0]);
      f.server.UpgradeResourceState(nullptr, &req, &resp);
      MustRoundTrip(resp);
      break;
    }
    case 5: {
      tfplugin5::PrepareProviderConfig::Request req;
      tfplugin5::PrepareProviderConfig::Response resp;
      req.mutable_config()->set_msgpack(parts[0]);
      f.server.PrepareProviderConfig(nullptr, &req, &resp);
      MustRoundTrip(resp);
      break;
    }
    default: {
      // Operations before configure answer errors and keep the state they were given.
      tfplugin5::ReadResource::Request req;
      tfplugin5::ReadResource::Response resp;
      req.set_type_name(type);
      req.mutable_current_state()->set_json(parts[0]);
      f.server.ReadResource(nullptr, &req, &resp);
      MustRoundTrip(resp);
      tfplugin5::ImportResourceState::Request ireq;
      tfplugin5::ImportResourceState::Response iresp;
      ireq.set_type_name(type);
      ireq.set_id(parts[1]);
      f.server.ImportResourceState(nullptr, &ireq, &iresp);
      MustRoundTrip(iresp);
    }
  }
  return 0;
}
