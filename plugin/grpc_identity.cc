// The provider service: identity schemas and upgrades, and the identity in every answer that
// carries state. An object's identity never changes after create; the first read after an
// import may complete it.
#include <nlohmann/json.hpp>

#include "plugin/feature_schemas.h"
#include "plugin/grpc_provider.h"
#include "plugin/grpc_rpc.h"
#include "plugin/json_codec.h"
#include "plugin/msgpack_codec.h"

namespace plugin {
namespace rpc {

// Gives null when neither form is present, which callers take to mean that no identity was sent or
// stored. The msgpack form is preferred when both are there.
Result<Value> DecodeIdentity(const ResourceIdentity& id, const tfplugin5::ResourceIdentityData& d) {
  const auto& dv = d.identity_data();
  if (!dv.msgpack().empty()) return MsgpackDecode(dv.msgpack(), IdentityType(id));
  if (!dv.json().empty()) return JsonDecode(dv.json(), IdentityType(id));
  return Value::Null();
}

// `out` is written only once the encoding has succeeded; on failure it stays as it was and an
// error is added. Callers that obtained `out` with a mutable accessor have already made the field
// present, so they must clear it themselves when there is no identity to answer.
bool FillIdentity(const ResourceIdentity& id, const Value& v, tfplugin5::ResourceIdentityData* out,
                  Diagnostics* diags) {
  auto r = MsgpackEncode(v, IdentityType(id));
  if (!r.ok()) {
    AddError(diags, "Provider produced an invalid identity", r.err.message());
    return false;
  }
  out->mutable_identity_data()->set_msgpack(std::move(r.value));
  return true;
}

}  // namespace rpc

namespace {

// The key the import adds to the private data, so that the read that follows may complete the
// identity instead of refusing a change.
constexpr const char* kImportMark = "import_before_read";

// Empty private data becomes an object with just the mark. Data that is not a JSON object cannot
// take a key and is returned unchanged, so the read that follows such an import is treated like an
// ordinary one.
std::string WithImportMark(const std::string& priv) {
  // With the last argument false, a parse error gives a discarded value instead of an exception,
  // and the is_object() test then catches it.
  nlohmann::json j =
      priv.empty() ? nlohmann::json::object() : nlohmann::json::parse(priv, nullptr, false);
  if (!j.is_object()) return priv;
  j[kImportMark] = true;
  return j.dump();
}

// Removes the import mark; true when it was there.
bool TakeImportMark(std::string* priv) {
  // The text search spares most private data a parse. A hit is not proof, since the word may sit
  // in a value or a nested object, so the top-level key is checked after parsing.
  if (priv->empty() || priv->find(kImportMark) == std::string::npos) return false;
  nlohmann::json j = nlohmann::json::parse(*priv, nullptr, false);
  if (!j.is_object() || !j.contains(kImportMark)) return false;
  // Undoes WithImportMark: an object left empty goes back to an empty string, so private data that
  // was empty before the import is empty again, while {"a":1} plus the mark becomes {"a":1}.
  j.erase(kImportMark);
  *priv = j.empty() ? "" : j.dump();
  return true;
}

// A value as users read it in messages.
std::string Show(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Unknown:
      return "(known after apply)";
    case Value::Kind::Bool:
      return v.as_bool() ? "true" : "false";
    case Value::Kind::Int:
      return std::to_string(v.as_int());
    case Value::Kind::Float:
      // The JSON form is short and keeps the value exact: 0.5 shows as 0.5, where std::to_string
      // would print 0.500000.
      return nlohmann::json(v.as_float()).dump();
    case Value::Kind::String:
      return nlohmann::json(v.as_string()).dump();
    case Value::Kind::List: {
      std::string s = "[";
      // A size above 1 means something already follows the opening bracket, so the separator goes
      // only between elements: "[1, 2]", and "[]" for an empty list. Maps below work the same way.
      for (const auto& e : v.as_list()) s += (s.size() > 1 ? ", " : "") + Show(e);
      return s + "]";
    }
    case Value::Kind::Map: {
      std::string s = "{";
      for (const auto& [k, e] : v.as_map()) s += (s.size() > 1 ? ", " : "") + k + " = " + Show(e);
      return s + "}";
    }
  }
  return "";
}

void AddIdentityChange(Diagnostics* diags, const std::string& type, const Value& was,
                       const Value& now) {
  AddError(diags, "Unexpected Identity Change",
           "The identity of this " + type + " object changed from " + Show(was) + " to " +
               Show(now) +
               ". An object's identity never changes once it exists; this is a bug in the "
               "provider, please report it.");
}

// True when `now` differs from `was` in a value `was` holds; filling in what `was` left null
// (an optional attribute an import left out) completes the identity and is no change.
bool IdentityChanged(const Value& was, const Value& now) {
  // Null lands here: with no earlier identity there is nothing to contradict, so whatever is
  // derived now is accepted.
  if (was.kind() != Value::Kind::Map) return false;
  // Only the names held in `was` are compared. From {id: "a", region: null} to {id: "a", region:
  // "eu"} is no change; to {id: "b", region: "eu"} is one.
  for (const auto& [name, v] : was.as_map())
    if (!v.is_null() && Field(now, name) != v) return true;
  return false;
}

// Stricter than a test for unknowns alone: null is not known either, and one unknown attribute
// makes the whole identity not known.
bool IsKnown(const Value& v) { return !v.is_null() && !v.contains_unknown(); }

}  // namespace

grpc::Status GrpcProviderServer::GetResourceIdentitySchemas(
    grpc::ServerContext*, const tfplugin5::GetResourceIdentitySchemas::Request*,
    tfplugin5::GetResourceIdentitySchemas::Response* resp) {
  auto* diags = resp->mutable_diagnostics();
  rpc::Trace("GetResourceIdentitySchemas");
  return rpc::Guard(diags, [&] {
    for (const auto& [name, r] : provider_->resources) {
      if (!r || !r->identity) continue;
      // A type whose identity has problems gets one error for each and no schema, while the other
      // types are still answered.
      const auto problems = IdentityProblems(*r->identity);
      for (const auto& p : problems)
        AddError(diags, "Invalid identity of resource type " + name, p);
      if (problems.empty())
        (*resp->mutable_identity_schemas())[name] = IdentitySchemaProto(*r->identity);
    }
  });
}

grpc::Status GrpcProviderServer::UpgradeResourceIdentity(
    grpc::ServerContext*, const tfplugin5::UpgradeResourceIdentity::Request* req,
    tfplugin5::UpgradeResourceIdentity::Response* resp) {
  auto* diags = resp->mutable_diagnostics();
  rpc::Trace("UpgradeResourceIdentity", req->type_name());
  return rpc::Guard(diags, [&] {
    const TypeInfo* ti = Lookup(req->type_name(), false, diags);
    if (!ti) return;
    if (!ti->res->identity)
      return AddError(diags, "Resource type " + req->type_name() + " has no identity");
    const ResourceIdentity& id = *ti->res->identity;
    // A host may ask with no identity stored: there is none to answer.
    if (req->raw_identity().json().empty()) return;
    const std::string versions = "the stored identity of " + req->type_name() + " has version " +
                                 std::to_string(req->version()) + "; this provider has version " +
                                 std::to_string(id.version);
    // With provider version 2, a stored version 3 stops here and a stored 1 at the next test; only
    // 2 goes on. No conversion between versions takes place, so the code below just turns the
    // stored JSON into the msgpack form of the answer.
    if (req->version() > id.version)
      return AddError(diags, "Resource identity managed by newer provider version",
                      versions + ". Upgrade the provider.");
    if (req->version() != id.version)
      return AddError(diags, "Unsupported resource identity version",
                      versions + ", and it cannot upgrade that one.");
    auto r = JsonDecode(req->raw_identity().json(), IdentityType(id));
    if (!r.ok()) return AddError(diags, "Invalid stored identity", r.err.message());
    // A stored JSON null is answered like an empty one: no identity and no error.
    if (r.value.is_null()) return;
    rpc::FillIdentity(id, r.value, resp->mutable_upgraded_identity(), diags);
  });
}

// Settles which identifier the import uses. Returns true with `id` set, or false after adding an
// error. An identity is looked at only when the request has no identifier; with neither of them,
// it returns true and leaves `id` empty.
bool GrpcProviderServer::ImportIdentifier(const TypeInfo& ti,
                                          const tfplugin5::ImportResourceState::Request& req,
                                          std::string* id, Diagnostics* diags) {
  *id = req.id();
  const auto& dv = req.identity().identity_data();
  if (!req.id().empty() || (dv.msgpack().empty() && dv.json().empty())) return true;
  const std::string& type = req.type_name();
  const ResourceIdentity* rid = ti.res->identity.get();
  if (!rid) {
    AddError(diags, "Resource type " + type + " has no identity",
             "Import it by its import identifier.");
    return false;
  }
  if (!rid->import_id) {
    AddError(diags, "Import by identity is not supported",
             "Resource type " + type +
                 " cannot be imported by identity; import it by its "
                 "import identifier.");
    return false;
  }
  auto given = rpc::DecodeIdentity(*rid, req.identity());
  if (!given.ok()) {
    AddError(diags, "Invalid import identity", given.err.message());
    return false;
  }
  // Tested before the attributes, since data that is present can still decode to null.
  if (given.value.is_null() || given.value.contains_unknown()) {
    AddError(diags, "Invalid import identity", "The import identity must be a known object.");
    return false;
  }
  // Failure is collected in a flag so that one attempt reports each missing attribute, not just
  // the first.
  bool ok = true;
  for (const auto& a : rid->attributes) {
    const Value& v = Field(given.value, a.name);
    // An empty string counts as missing, but 0 and false are accepted as values.
    if (a.required_for_import &&
        (v.is_null() || (v.kind() == Value::Kind::String && v.as_string().empty()))) {
      AddError(diags, "Invalid import identity",
               InvalidIdentityAttribute(a.name, "required, and must not be empty").message());
      ok = false;
    }
  }
  if (!ok) return false;
  // Called only once the required attributes are there. An empty identifier is refused like an
  // error, because the caller could not tell it from a request that named no object.
  auto r = rid->import_id(given.value);
  if (!r.ok() || r.value.empty()) {
    AddError(diags, "Invalid import identity",
             r.ok() ? "The identity gives no object to import." : r.err.message());
    return false;
  }
  *id = std::move(r.value);
  return true;
}

// Works on a response the read has already filled: it takes the new state, the private data and
// the diagnostics from there and adds the identity. It must therefore run after the read.
void GrpcProviderServer::AnswerReadIdentity(const tfplugin5::ReadResource::Request& req,
                                            tfplugin5::ReadResource::Response* resp) {
  // Collects errors from looking up the type and decoding the state, which are dropped: here they
  // only mean that no identity is answered.
  Diagnostics scratch;
  const TypeInfo* ti = Lookup(req.type_name(), false, &scratch);
  if (!ti || !ti->res->identity) return;
  const ResourceIdentity& id = *ti->res->identity;
  auto* diags = resp->mutable_diagnostics();
  std::string priv = resp->private_();
  // Taken out before the returns that follow, so the mark is used up by this read even if the
  // object is gone or the read failed. The next read then checks for changes again.
  const bool after_import = TakeImportMark(&priv);
  resp->set_private_(priv);
  Value state;
  if (!rpc::Decode(resp->new_state(), ti->type, "new state", &state, &scratch) || state.is_null())
    return;  // gone: no identity
  auto current = rpc::DecodeIdentity(id, req.current_identity());
  if (!current.ok()) return AddError(diags, "Invalid current identity", current.err.message());
  auto* out = resp->mutable_new_identity();
  // Captured before this method adds an error about deriving the identity, so that it speaks of
  // the read alone.
  const bool failed = HasError(*diags);
  auto derived = DeriveIdentity(id, state);
  if (failed || !derived.ok()) {
    // A failed read answers the object as it was, with the identity it has.
    const Value keep = !current.value.is_null() ? current.value
                       : derived.ok()           ? derived.value
                                                : Value::Null();
    // Reported only if the read itself went well; otherwise the diagnostics already hold the
    // cause, and a state that yields no identity is a consequence.
    if (!failed)
      AddError(diags, "Missing Resource Identity After Read",
               "The identity of this " + req.type_name() +
                   " object cannot be derived from its "
                   "state: " +
                   derived.err.message());
    // The mutable accessor above has made the field present, so it has to be removed for the
    // answer to carry no identity.
    if (keep.is_null()) return resp->clear_new_identity();
    rpc::FillIdentity(id, keep, out, diags);
    return;
  }
  // State written before identities existed gains its identity here.
  if (!after_import && IdentityChanged(current.value, derived.value)) {
    AddIdentityChange(diags, req.type_name(), current.value, derived.value);
    // The old identity is answered beside the error, so the refused one does not replace it.
    rpc::FillIdentity(id, current.value, out, diags);
    return;
  }
  // The derived identity leads and the current one completes it.
  rpc::FillIdentity(id, CompleteIdentity(id, derived.value, current.value), out, diags);
}

// Runs on the finished plan response, since it needs the planned state, the replacement paths and
// the diagnostics. The outcome depends on the prior state: without one, the identity comes from
// the plan; with one, the object keeps its identity unless it is being replaced.
void GrpcProviderServer::AnswerPlanIdentity(const tfplugin5::PlanResourceChange::Request& req,
                                            tfplugin5::PlanResourceChange::Response* resp) {
  Diagnostics scratch;
  const TypeInfo* ti = Lookup(req.type_name(), false, &scratch);
  if (!ti || !ti->res->identity) return;
  const ResourceIdentity& id = *ti->res->identity;
  auto* diags = resp->mutable_diagnostics();
  Value prior, planned;
  if (!rpc::Decode(req.prior_state(), ti->type, "prior state", &prior, &scratch) ||
      !rpc::Decode(resp->planned_state(), ti->type, "planned state", &planned, &scratch))
    return;
  auto prior_id = rpc::DecodeIdentity(id, req.prior_identity());
  if (!prior_id.ok()) return AddError(diags, "Invalid prior identity", prior_id.err.message());
  auto* out = resp->mutable_planned_identity();
  // The identity the object has: the stored one, else (state written before identities
  // existed) the one its prior state gives.
  auto existing = [&]() -> Value {
    if (!prior_id.value.is_null()) return prior_id.value;
    if (prior.is_null()) return Value::Null();
    // A prior state that yields no identity counts as having none, and no diagnostic is added for
    // it.
    auto d = DeriveIdentity(id, prior);
    return d.ok() ? d.value : Value::Null();
  };
  if (prior.is_null()) {
    if (planned.is_null()) return resp->clear_planned_identity();
    // Create, or the second plan of a replacement: the identity once the plan knows all of
    // it, else none until the apply (OpenTofu 1.12 cannot store a planned identity that holds
    // unknown values: the plan fails with "value is not known").
    auto d = DeriveIdentity(id, planned);
    // One unknown part is enough to hold back the whole: {id: unknown, region: "eu"} is answered
    // as no identity.
    if (!d.ok() || !IsKnown(d.value)) return resp->clear_planned_identity();
    rpc::FillIdentity(id, d.value, out, diags);
    return;
  }
  // Also the answer for a planned destroy, where the planned state is null and the replacement
  // branch is skipped.
  Value v = existing();
  if (resp->requires_replace_size() > 0 && !planned.is_null() && !HasError(*diags)) {
    // Replaced: the new object's identity once the plan knows all of it (the host plans the
    // new object again as a create).
    auto d = DeriveIdentity(id, planned);
    // If the new identity is not fully known yet, `v` remains that of the object being replaced.
    if (d.ok() && IsKnown(d.value)) v = d.value;
  }
  if (v.is_null()) return resp->clear_planned_identity();
  rpc::FillIdentity(id, v, out, diags);
}

// Runs on the filled apply response. The state the apply returned is the source of the identity;
// the planned identity is what an update is checked against, and what is answered when none can be
// derived.
void GrpcProviderServer::AnswerApplyIdentity(const tfplugin5::ApplyResourceChange::Request& req,
                                             tfplugin5::ApplyResourceChange::Response* resp) {
  Diagnostics scratch;
  const TypeInfo* ti = Lookup(req.type_name(), false, &scratch);
  if (!ti || !ti->res->identity) return;
  const ResourceIdentity& id = *ti->res->identity;
  auto* diags = resp->mutable_diagnostics();
  Value prior, result;
  if (!rpc::Decode(req.prior_state(), ti->type, "prior state", &prior, &scratch) ||
      !rpc::Decode(resp->new_state(), ti->type, "new state", &result, &scratch) || result.is_null())
    return;  // destroyed, or nothing created: no identity
  auto planned_id = rpc::DecodeIdentity(id, req.planned_identity());
  if (!planned_id.ok())
    return AddError(diags, "Invalid planned identity", planned_id.err.message());
  // A planned identity with unknown parts is treated as none. Comparing it with the real values
  // below would otherwise report a change for each part that has just become known.
  const Value known = IsKnown(planned_id.value) ? planned_id.value : Value::Null();
  const bool failed = HasError(*diags);
  const bool create = prior.is_null();
  auto* out = resp->mutable_new_identity();
  auto derived = DeriveIdentity(id, result);
  if (!derived.ok()) {
    // Even after a failed derivation a known planned identity is kept in the answer, so the object
    // that now exists is not left without one.
    if (!known.is_null()) rpc::FillIdentity(id, known, out, diags);
    if (!failed)
      AddError(diags,
               std::string("Missing Resource Identity After ") + (create ? "Create" : "Update"),
               "The identity of this " + req.type_name() +
                   " object cannot be derived from its "
                   "state: " +
                   derived.err.message());
    if (known.is_null()) resp->clear_new_identity();
    return;
  }
  // A create is exempt, as the object had no identity before. On an update with no known planned
  // identity, IdentityChanged gets null and returns false, so the derived one is taken.
  if (!create && IdentityChanged(known, derived.value)) {
    // After a failed apply the change is not reported on top of the apply's own errors, but the
    // known identity is still the one answered.
    if (!failed) AddIdentityChange(diags, req.type_name(), known, derived.value);
    rpc::FillIdentity(id, known, out, diags);
    return;
  }
  rpc::FillIdentity(id, derived.value, out, diags);
}

void GrpcProviderServer::AnswerImportIdentity(const tfplugin5::ImportResourceState::Request& req,
                                              tfplugin5::ImportResourceState::Response* resp) {
  Diagnostics scratch;
  const TypeInfo* ti = Lookup(req.type_name(), false, &scratch);
  if (!ti || !ti->res->identity) return;
  const ResourceIdentity& id = *ti->res->identity;
  auto* diags = resp->mutable_diagnostics();
  auto given = rpc::DecodeIdentity(id, req.identity());
  // Follows the same precedence as ImportIdentifier: an identity sent along with an identifier is
  // ignored. An identity that does not decode counts as none.
  const Value received = given.ok() && req.id().empty() ? given.value : Value::Null();
  for (auto& ir : *resp->mutable_imported_resources()) {
    Value st;
    // An imported object without a usable state gets neither an identity nor the import mark.
    if (!rpc::Decode(ir.state(), ti->type, "imported state", &st, &scratch) || st.is_null())
      continue;
    // The identity received, completed with what the imported state tells; an import by
    // identifier answers what its (perhaps sparse) state gives, and the read completes it.
    auto derived = DeriveIdentity(id, st);
    const Value from_state = derived.ok() ? derived.value : Value::Null();
    rpc::FillIdentity(id, CompleteIdentity(id, received, from_state), ir.mutable_identity(), diags);
    // Pairs with TakeImportMark in AnswerReadIdentity, which removes the mark before the private
    // data goes back to the host.
    ir.set_private_(WithImportMark(ir.private_()));
  }
}

}  // namespace plugin
