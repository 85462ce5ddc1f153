// Resource identities. Each part of an identity is read from the state's resource identifier,
// which is what read, update and delete address the object by (a cluster's `name` attribute may
// be changed in the configuration while the cluster keeps its name), and from the attribute of
// the same name while that identifier is not known yet (the plan of a create). An identity
// given in an import block is checked part by part and joined into the user's import form.
#include "korvaneombrix/identities.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "base/quote.h"
#include "korvaneombrix/common/import_id_form.h"
#include "korvaneombrix/common/state_id.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Value;

// The form a part must have in an import identity.
enum class Form {
  kObjectId,  // 24 hexadecimal digits
  kText,      // any non-empty text, hyphens included (the part the importer splits around)
  kToken,     // non-empty text without "-" (a part the importer splits off at a hyphen)
  kProvider,  // AWS, AZURE or GCP
};

struct Part {
  std::string name;       // the identity attribute, named as the resource's attribute
  std::string state_key;  // its key in a composite resource identifier; "": the whole identifier
  Form form;
  std::string what;  // what the value is, for descriptions and errors: "the project's identifier"
  bool required = true;
};

// Stands for a provider name left out of an import identity: the peering importer reads the
// provider from the service and keeps no part of the identifier's last part.
constexpr const char* kProviderLeftOut = "AWS";

std::string Description(const Part& p) {
  std::string d = p.what;
  d[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(d[0])));
  switch (p.form) {
    case Form::kObjectId:
      d += ", 24 hexadecimal digits.";
      break;
    case Form::kProvider:
      d += ": AWS, AZURE or GCP.";
      break;
    default:
      d += ".";
  }
  if (!p.required) d += " May be left out of an import: it is then read from the service.";
  return d;
}

// The part's value in an import identity, checked against its form.
base::Result<std::string> ImportPart(const Part& p, const Value& identity) {
  const Value& v = plugin::Field(identity, p.name);
  if (v.is_null() && !p.required) return std::string(kProviderLeftOut);
  if (v.kind() != Value::Kind::String)
    return plugin::InvalidIdentityAttribute(p.name, "expected " + p.what + ", a string");
  const std::string& s = v.as_string();
  if (s.empty())
    return plugin::InvalidIdentityAttribute(p.name, "expected " + p.what + "; it is empty");
  const std::string got = "; got " + base::QuoteString(s);
  switch (p.form) {
    case Form::kObjectId:
      if (!IsObjectId(s))
        return plugin::InvalidIdentityAttribute(
            p.name, "expected " + p.what + ", 24 hexadecimal digits" + got);
      break;
    case Form::kToken:
      if (s.find('-') != std::string::npos)
        return plugin::InvalidIdentityAttribute(
            p.name, "expected " + p.what + ", text without \"-\"" + got);
      break;
    case Form::kProvider:
      if (s != "AWS" && s != "AZURE" && s != "GCP")
        return plugin::InvalidIdentityAttribute(
            p.name,
            "expected AWS, AZURE or GCP, or leave it out to read it from the service" + got);
      break;
    case Form::kText:
      break;
  }
  return s;
}

// The identity of a state: each part from the resource identifier when it is known, else from
// the attribute (unknown values stay unknown); an error naming a part that neither holds.
base::Result<Value> IdentityFromState(const std::vector<Part>& parts, const Value& state) {
  const Value& id = plugin::Field(state, "id");
  const bool id_known = id.kind() == Value::Kind::String && !id.as_string().empty();
  bool composite = false;
  for (const Part& p : parts) composite = composite || !p.state_key.empty();
  const StateIDValues keyed =
      id_known && composite ? DecodeStateID(id.as_string()) : StateIDValues{};
  plugin::ValueMap out;
  for (const Part& p : parts) {
    Value v;
    if (id_known && p.state_key.empty()) {
      v = id;
    } else if (auto it = keyed.find(p.state_key); it != keyed.end() && !it->second.empty()) {
      v = Value(it->second);
    } else {
      v = plugin::Field(state, p.name);
    }
    if (v.is_null() || (v.kind() == Value::Kind::String && v.as_string().empty()))
      return Error("the state holds no " + p.name);
    out.emplace(p.name, std::move(v));
  }
  return Value(std::move(out));
}

std::shared_ptr<plugin::ResourceIdentity> Declare(std::vector<Part> parts) {
  auto id = std::make_shared<plugin::ResourceIdentity>();
  for (const Part& p : parts)
    id->attributes.push_back(
        {.name = p.name, .required_for_import = p.required, .description = Description(p)});
  id->from_state = [parts](const Value& state) { return IdentityFromState(parts, state); };
  // The user's import form: the parts joined by "-" in their order.
  id->import_id = [parts](const Value& identity) -> base::Result<std::string> {
    std::string out;
    for (const Part& p : parts) {
      auto v = ImportPart(p, identity);
      if (!v.ok()) return v.err;
      out += (out.empty() ? "" : "-") + v.value;
    }
    return out;
  };
  return id;
}

Part Project(std::string state_key = "project_id") {
  return {"project_id", std::move(state_key), Form::kObjectId, "the project's identifier"};
}

Part ClusterName() {
  return {"cluster_name", "cluster_name", Form::kText, "the name of the snapshot's cluster"};
}

}  // namespace

std::shared_ptr<plugin::ResourceIdentity> ProjectIdentity() {
  return Declare({{"id", "", Form::kObjectId, "the project's identifier"}});
}

std::shared_ptr<plugin::ResourceIdentity> ProjectIPWhitelistIdentity() {
  return Declare({Project()});
}

std::shared_ptr<plugin::ResourceIdentity> DatabaseUserIdentity() {
  return Declare({Project(), {"username", "username", Form::kText, "the name of the user"}});
}

std::shared_ptr<plugin::ResourceIdentity> ClusterIdentity() {
  return Declare({Project(), {"name", "cluster_name", Form::kText, "the name of the cluster"}});
}

std::shared_ptr<plugin::ResourceIdentity> NetworkContainerIdentity() {
  return Declare(
      {Project(), {"container_id", "container_id", Form::kObjectId, "the container's identifier"}});
}

std::shared_ptr<plugin::ResourceIdentity> NetworkPeeringIdentity() {
  return Declare({Project(),
                  {"peer_id", "peer_id", Form::kToken, "the connection's identifier"},
                  {"provider_name", "provider_name", Form::kProvider,
                   "the cloud provider of the peer network", false}});
}

std::shared_ptr<plugin::ResourceIdentity> PrivateIPModeIdentity() { return Declare({Project("")}); }

std::shared_ptr<plugin::ResourceIdentity> EncryptionAtRestIdentity() {
  return Declare({Project("")});
}

std::shared_ptr<plugin::ResourceIdentity> CloudProviderSnapshotIdentity() {
  return Declare({Project(),
                  ClusterName(),
                  {"snapshot_id", "snapshot_id", Form::kObjectId, "the snapshot's identifier"}});
}

std::shared_ptr<plugin::ResourceIdentity> CloudProviderSnapshotRestoreJobIdentity() {
  return Declare({Project(),
                  ClusterName(),
                  {"snapshot_restore_job_id", "snapshot_restore_job_id", Form::kToken,
                   "the restore job's identifier"}});
}

}  // namespace korvaneombrix
