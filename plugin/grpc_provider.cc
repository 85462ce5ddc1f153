// The provider service: decodes the host's values, drives planning and the
// resource operations, and answers with conforming values and diagnostics.
#include "plugin/grpc_provider.h"

#include <chrono>
#include <exception>
#include <utility>

#include "base/log.h"
#include "plugin/attr_error.h"
#include "plugin/attr_value.h"
#include "plugin/diagnostics.h"
#include "plugin/grpc_rpc.h"
#include "plugin/json_codec.h"
#include "plugin/msgpack_codec.h"
#include "plugin/plan.h"
#include "plugin/resource_data.h"
#include "plugin/schema_convert.h"
#include "plugin/timeouts.h"
#include "plugin/write_only.h"

namespace plugin {
namespace {

// MessagePack wins when the host fills both encodings. With neither filled the result is a null
// value and no error, so an absent value reads exactly like an explicit null.
Result<Value> DecodeDV(const tfplugin5::DynamicValue& dv, const Type& t) {
  if (!dv.msgpack().empty()) return MsgpackDecode(dv.msgpack(), t);
  if (!dv.json().empty()) return JsonDecode(dv.json(), t);
  return {Value::Null(), {}};
}

// Decodes a value and adds an error diagnostic when it does not fit the schema.
bool Decode(const tfplugin5::DynamicValue& dv, const Type& t, const char* what, Value* out,
            Diagnostics* diags) {
  // `*out` is written only on success. On failure the caller's value stays as it was and the error
  // names it through `what`.
  auto r = DecodeDV(dv, t);
  if (!r.ok()) {
    AddError(diags, std::string("Invalid ") + what, r.err.message());
    return false;
  }
  *out = std::move(r.value);
  return true;
}

// Even a failed encoding fills `out`: it gets the one-byte MessagePack nil, so the answer still
// carries a decodable value next to the error diagnostic.
bool Encode(const Value& v, const Type& t, tfplugin5::DynamicValue* out, Diagnostics* diags) {
  auto r = MsgpackEncode(v, t);
  if (!r.ok()) {
    AddError(diags, "Failed to encode value", r.err.message());
    out->set_msgpack(std::string("\xc0", 1));
    return false;
  }
  out->set_msgpack(std::move(r.value));
  return true;
}

// Runs the validators of known, written values, and the object check of `res` (the type or the
// nested block whose object this is); map-of-resource entries are not validated.
void ValidateObject(const SchemaMap& m, const Value& obj, const AttrPath& path, Diagnostics* diags,
                    const Resource* res = nullptr) {
  // A null or unknown object ends here, which lets the recursion below pass in list elements
  // without checking them first.
  if (obj.kind() != Value::Kind::Map) return;
  // The object check needs a wholly known object, unless the type declares through
  // `validate_unknown` that its check copes with unknown values.
  if (res && res->validate && (res->validate_unknown || !obj.contains_unknown())) {
    ValidationResult r = res->validate(obj);
    for (const auto& w : r.warnings) AddWarning(diags, w, "", path);
    for (const auto& e : r.errors) AddError(diags, e.message(), "", PathOf(e, path));
  }
  // The walk follows the schema, not the object, so a key of the object that the schema lacks is
  // not reported here.
  for (const auto& [name, s] : m) {
    const Value& v = Field(obj, name);
    if (v.is_null() || v.is_unknown()) continue;
    AttrPath p = path;
    p.push_back({name});
    const Shape sh = ShapeOf(s);
    // Nested blocks and object attributes hold a list of objects, whether the schema calls them a
    // list or a set. They are checked by recursion alone: the range check and `validate_func`
    // further down are not reached for the attribute itself.
    if (IsBlock(sh) || IsObjectAttr(sh)) {
      const auto& l = v.as_list();
      for (size_t i = 0; i < l.size(); ++i) {
        AttrPath ep = p;
        // Only list elements have a position worth telling. An error in the second element of a
        // list block `rule` is placed under `rule`, index 1; in a set block it is placed under
        // `rule` itself.
        if (s.type == Kind::List) ep.push_back({"", static_cast<int64_t>(i)});
        ValidateObject(NestedResource(s)->schema, l[i], ep, diags, NestedResource(s));
      }
      continue;
    }
    // A whole-number attribute never silently saturates or truncates what the user wrote.
    if (std::string bad = IntRangeError(s, v); !bad.empty()) {
      AddError(diags, "Invalid value for " + name, bad, p);
      continue;
    }
    // One unknown element is enough to skip the validator for the whole collection, since it would
    // otherwise judge a value that is not settled yet.
    if (!s.validate_func || v.contains_unknown()) continue;
    // Validators run for primitives and for maps that are plain collections. A list or set of
    // primitives passes without its `validate_func` being called.
    if (sh != Shape::Primitive && !(sh == Shape::Collection && s.type == Kind::Map)) continue;
    ValidationResult r = s.validate_func(PresentAttr(s, v), name);
    for (const auto& w : r.warnings) AddWarning(diags, w, "", p);
    for (const auto& e : r.errors) AddError(diags, e.message(), "", PathOf(e, p));
  }
}

// Decodes a configuration and runs the schema's validators on it.
void ValidateConfig(const tfplugin5::DynamicValue& dv, const Type& t, const SchemaMap& m,
                    const char* what, Diagnostics* diags, const Resource* res = nullptr) {
  Value cfg;
  // The validators run only on a value that decoded. A null configuration decodes well and then
  // gives no diagnostics, because ValidateObject returns at once for it.
  if (Decode(dv, t, what, &cfg, diags)) ValidateObject(m, cfg, {}, diags, res);
}

// Logs an RPC of the host at TRACE.
void TraceRPC(const char* rpc, const std::string& type = "") {
  if (!base::VerboseLogEnabled()) return;
  base::Log("TRACE", std::string("provider RPC ") + rpc + (type.empty() ? "" : " (" + type + ")"));
}

// Runs one operation of a type and logs its type, identifier, outcome and duration at DEBUG
// (never values or error texts, which may hold secrets).
template <class F>
Error RunLogged(const std::string& type, const char* op, const ResourceData& d, F&& fn) {
  // The identifier is copied before the operation because `fn` may set or clear it on `d`; the log
  // line needs both the old and the new one.
  const std::string before = d.Id();
  const auto start = std::chrono::steady_clock::now();
  Error err = fn();
  // The operation has already run at this point, so switching verbose logging off changes only
  // what is logged, not the result.
  if (!base::VerboseLogEnabled()) return err;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  // An operation that clears the identifier is logged under the old one. A read that starts with
  // "a1" and ends with none logs id "a1" and "found gone"; a create that starts with none and ends
  // with "b2" logs "b2" and "ok". An error is tested first and gives "failed" whatever the
  // identifier.
  const std::string id = d.Id().empty() ? before : d.Id();
  const char* outcome = err ? "failed" : (!before.empty() && d.Id().empty()) ? "found gone" : "ok";
  base::Log("DEBUG", type + " " + op + " (id " + (id.empty() ? "none" : "\"" + id + "\"") +
                         "): " + outcome + " in " + std::to_string(ms) + "ms");
  return err;
}

// One error per unsound write-only declaration: the host must not be served such a schema.
void RefuseUnsoundWriteOnly(const Provider& p, Diagnostics* diags) {
  // `managed` is true for resource types alone; the provider configuration and data sources are
  // checked as unmanaged. Each problem found becomes a diagnostic of its own, so one pass reports
  // them all.
  auto add = [&](const std::string& where, const SchemaMap& m, bool managed) {
    for (const auto& why : WriteOnlyProblems(m, managed))
      AddError(diags, "Invalid write-only attribute in " + where, why);
  };
  add("the provider configuration", p.schema, false);
  for (const auto& [name, r] : p.resources)
    if (r) add("resource type " + name, r->schema, true);
  for (const auto& [name, r] : p.data_sources)
    if (r) add("data source " + name, r->schema, false);
}

// One apply of a type: what its create, update and delete need.
struct Operation {
  // The members are references and borrowed pointers into the locals of the apply call that fills
  // them, so an Operation must not outlive that call. `ctx` in particular stays valid only while
  // the caller holds its shared stop context.
  const GrpcProviderServer::TypeInfo& ti;
  const std::string& type_name;
  const base::Context* ctx;
  const Meta& meta;
  const Value& config;  // the configuration, where write-only values are read
  Diagnostics* diags;
};

// Deletes the object; answers the new state (null, or the prior state when the delete failed).
Value ApplyDelete(const Operation& op, const Value& prior) {
  // A delete with no prior object has nothing to remove and answers null without calling the type.
  if (prior.is_null()) return prior;
  const Resource& res = *op.ti.res;
  ResourceData d(&op.ti.schema, prior, Value::Null());
  // A type without a `del` function counts as deleted: the object leaves the state and nothing is
  // called.
  Error err = RunLogged(op.type_name, "delete", d,
                        [&] { return res.del ? res.del(op.ctx, d, op.meta) : Error(); });
  if (err) {
    AddError(op.diags, err.message());
    // Answering the prior state keeps the object known to the host, so a later apply can try the
    // delete again. Null here would lose track of an object that may still exist.
    return prior;
  }
  return Value::Null();
}

// Creates the object; answers the new state.
Value ApplyCreate(const Operation& op, const Value& planned) {
  const Resource& res = *op.ti.res;
  ResourceData d(&op.ti.schema, Value::Null(), planned);
  // The plan carries no write-only values, so create and update can read them only from the
  // configuration handed over here.
  d.SetConfig(op.config);
  // The identifier starts empty, so it is up to create to set one. It also makes the log treat the
  // operation as one that began without an object.
  d.SetId("");
  Error err = RunLogged(op.type_name, "create", d, [&] {
    // Unlike a missing update or delete, which count as success, a missing create is an error:
    // there would be no object to record.
    return res.create ? res.create(op.ctx, d, op.meta) : Error("resource cannot be created");
  });
  // A failed create that already has an identifier keeps the partial object: the
  // identifier and what the service told, never the planned values.
  Value result = StripUnknowns(err ? d.Learnt() : d.State());
  // The missing identifier is reported only when create itself claimed success; after an error a
  // null result is expected and needs no second message.
  if (err) {
    AddError(op.diags, err.message());
  } else if (result.is_null()) {
    AddError(op.diags, "The provider created no object",
             "the create operation of " + op.type_name + " set no identifier");
  }
  return result;
}

// True when the plan changes nothing the service holds: every attribute but the time limits
// means what the prior state says (spellings may differ).
bool NothingToSend(const SchemaMap& m, const Value& prior, const Value& planned) {
  // An unknown in the plan is a value still to be learnt from the service, so the update has to
  // run even if every known attribute is the same.
  if (planned.contains_unknown()) return false;
  // Example: if only the timeouts block differs, it is skipped and the answer is true. If one
  // other attribute differs in meaning, and not just in spelling, the answer is false.
  for (const auto& [name, s] : m)
    if (name != kTimeoutsBlock && !SameMeaning(s, Field(planned, name), Field(prior, name)))
      return false;
  return true;
}

// Updates the object from its (conformed) prior state; answers the new state.
Value ApplyUpdate(const Operation& op, const Value& prior, const Value& planned) {
  const Resource& res = *op.ti.res;
  // New spellings or time limits alone: recorded as planned, nothing sent and nothing awaited.
  if (NothingToSend(op.ti.schema, prior, planned)) {
    if (base::VerboseLogEnabled())
      base::Log("DEBUG", op.type_name + " update: nothing to send, the plan is recorded");
    // The plan can be recorded without StripUnknowns because NothingToSend has already turned down
    // any plan that contains an unknown.
    return ConformObject(op.ti.schema, planned);
  }
  ResourceData d(&op.ti.schema, prior, planned);
  d.SetConfig(op.config);
  Error err = RunLogged(op.type_name, "update", d,
                        [&] { return res.update ? res.update(op.ctx, d, op.meta) : Error(); });
  // An update does not end the life of an object: if the function left the identifier empty, the
  // prior one is put back. Without it the state would come out null, as it does for a create that
  // sets no identifier, and the object would be lost to the host.
  if (d.Id().empty()) d.SetId(Field(prior, "id").as_string());
  // A failed update keeps the prior state plus what the service told, so the next plan
  // proposes the same change again.
  if (err) AddError(op.diags, err.message());
  return StripUnknowns(err ? d.Learnt() : d.State());
}

// Runs the body of a call and turns anything it throws into an error diagnostic, so no exception
// crosses into gRPC. Whatever the body had already put in the response stays there.
template <class F>
grpc::Status Guard(Diagnostics* diags, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    AddError(diags, "Internal error in the provider", e.what());
  } catch (...) {
    AddError(diags, "Internal error in the provider", "unexpected failure");
  }
  // The status is OK even after a failure, because the host learns of failures from the
  // diagnostics in the response, which a failed gRPC status would not deliver.
  return grpc::Status::OK;
}

}  // namespace

GrpcProviderServer::GrpcProviderServer(std::shared_ptr<Provider> provider)
    : provider_(std::move(provider)) {}

// Finds the definition first, then converts its schema once and keeps the result for later calls.
// A name registered with a null definition is treated as unknown.
const GrpcProviderServer::TypeInfo* GrpcProviderServer::Lookup(const std::string& name,
                                                               bool data_source,
                                                               Diagnostics* diags) {
  const auto& defs = data_source ? provider_->data_sources : provider_->resources;
  auto it = defs.find(name);
  if (it == defs.end() || !it->second) {
    AddError(diags,
             std::string(data_source ? "unknown data source: " : "unknown resource type: ") + name);
    return nullptr;
  }
  // `mu_` covers both the search and the filling of the slot, so two simultaneous first calls for
  // one type convert it only once.
  std::lock_guard<std::mutex> lock(mu_);
  auto& cache = data_source ? data_sources_ : resources_;
  auto& slot = cache[name];
  if (!slot) {
    auto info = std::make_unique<TypeInfo>();
    info->res = it->second;
    // The schema is completed before the wire type is derived from it, so that `type` includes the
    // implicit `id`. Resource types go through ServedSchema first; data sources use their schema
    // as declared.
    info->schema = WithImplicitId(data_source ? it->second->schema : ServedSchema(*it->second));
    info->type = ImpliedType(info->schema, false);
    // The slot is filled last: if a conversion throws, it stays empty and the next call tries
    // again.
    slot = std::move(info);
  }
  // The pointer is used after the lock is released. That works because the map owns the info
  // through a unique_ptr, so adding other types does not move it, and a filled slot is not
  // replaced here.
  return slot.get();
}

const Type& GrpcProviderServer::ProviderType() {
  // Simultaneous first callers wait for the one that builds the type, and afterwards the reference
  // is read without a lock.
  std::call_once(provider_type_once_,
                 [&] { provider_type_ = ImpliedType(provider_->schema, false); });
  return provider_type_;
}

std::shared_ptr<const base::Context> GrpcProviderServer::StopContext() const {
  std::lock_guard<std::mutex> lock(stop_mu_);
  // The caller gets shared ownership, which keeps the context alive for its operation after
  // InterruptOperations has put another in its place.
  return stop_;
}

void GrpcProviderServer::InterruptOperations() {
  std::shared_ptr<base::Context> stopped;
  {
    std::lock_guard<std::mutex> lock(stop_mu_);
    // The swap happens under the lock, so a call receives either the old context, which is about
    // to be cancelled, or the fresh one.
    stopped = std::exchange(stop_, base::Context::WithCancel());
  }
  // Cancelling happens after the lock is released, so whatever wakes up in response is not held up
  // on `stop_mu_`.
  stopped->Cancel(base::kStopRequested);
}

Result<Meta> GrpcProviderServer::CurrentMeta(const base::Context& stop) const {
  // An operation received before a Stop does not start: it fails at once with the interruption.
  if (Error e = stop.Err()) return e;
  std::lock_guard<std::mutex> lock(mu_);
  // A provider without a `configure` function never needs the Configure call; its operations run
  // with a default Meta.
  if (provider_->configure && !configured_) return Error("the provider has not been configured");
  // The value is copied under the lock, so a later Configure does not swap it under an operation
  // already running.
  return {meta_, {}};
}

grpc::Status GrpcProviderServer::GetSchema(grpc::ServerContext*,
                                           const tfplugin5::GetProviderSchema::Request*,
                                           tfplugin5::GetProviderSchema::Response* resp) {
  TraceRPC("GetSchema");
  return Guard(resp->mutable_diagnostics(), [&] {
    // The answer is built on the first call and copied for later ones. The write-only errors are
    // stored in it as diagnostics, so they come back with each schema request and not just the
    // first.
    std::call_once(schema_once_, [&] {
      *schema_.mutable_provider() = ProviderSchemaProto(provider_->schema);
      for (const auto& [name, r] : provider_->resources)
        if (r) (*schema_.mutable_resource_schemas())[name] = ResourceSchemaProto(*r);
      for (const auto& [name, r] : provider_->data_sources)
        if (r) (*schema_.mutable_data_source_schemas())[name] = ResourceSchemaProto(*r);
      RefuseUnsoundWriteOnly(*provider_, schema_.mutable_diagnostics());
      AddNewerSchemas(&schema_);
    });
    *resp = schema_;
  });
}

grpc::Status GrpcProviderServer::PrepareProviderConfig(
    grpc::ServerContext*, const tfplugin5::PrepareProviderConfig::Request* req,
    tfplugin5::PrepareProviderConfig::Response* resp) {
  auto* diags = resp->mutable_diagnostics();
  TraceRPC("PrepareProviderConfig");
  return Guard(diags, [&] {
    ValidateConfig(req->config(), ProviderType(), provider_->schema, "provider configuration",
                   diags);
  });
}

grpc::Status GrpcProviderServer::ValidateResourceTypeConfig(
    grpc::ServerContext*, const tfplugin5::ValidateResourceTypeConfig::Request* req,
    tfplugin5::ValidateResourceTypeConfig::Response* resp) {
  auto* diags = resp->mutable_diagnostics();
  TraceRPC("ValidateResourceTypeConfig", req->type_name());
  return Guard(diags, [&] {
    const TypeInfo* ti = Lookup(req->type_name(), false, diags);
    Value cfg;
    if (!ti || !Decode(req->config(), ti->type, "configuration", &cfg, diags)) return;
    ValidateObject(ti->schema, cfg, {}, diags, ti->res.get());
    // The refusal of write-only values depends on what the host says it supports. It runs after
    // the ordinary validation, so both kinds of errors arrive in one answer.
    if (!req->client_capabilities().write_only_attributes_allowed())
      RefuseWriteOnly(ti->schema, cfg, diags);
  });
}

grpc::Status GrpcProviderServer::ValidateDataSourceConfig(
    grpc::ServerContext*, const tfplugin5::ValidateDataSourceConfig::Request* req,
    tfplugin5::ValidateDataSourceConfig::Response* resp) {
  auto* diags = resp->mutable_diagnostics();
  TraceRPC("ValidateDataSourceConfig", req->type_name());
  return Guard(diags, [&] {
    if (const TypeInfo* ti = Lookup(req->type_name(), true, diags))
      ValidateConfig(req->config(), ti->type, ti->schema, "configuration", diags, ti->res.get());
  });
}

grpc::Status GrpcProviderServer::UpgradeResourceState(
    grpc::ServerContext*, const tfplugin5::UpgradeResourceState::Request* req,
    tfplugin5::UpgradeResourceState::Response* resp) {
  auto* diags = resp->mutable_diagnostics();
  TraceRPC("UpgradeResourceState", req->type_name());
  return Guard(diags, [&] {
    const TypeInfo* ti = Lookup(req->type_name(), false, diags);
    if (!ti) return;
    // The state starts as null, and a request with neither JSON nor flatmap content is answered
    // with that null.
    Value state;
    if (!req->raw_state().json().empty()) {
      // Attributes the schema no longer has are dropped; missing ones read as null.
      auto r = JsonDecode(req->raw_state().json(), ti->type, {.drop_unknown_attributes = true});
      if (!r.ok()) return AddError(diags, "Invalid stored state", r.err.message());
      // Write-only values are removed here too, so one that was stored earlier does not survive
      // into the upgraded state.
      state = WithoutWriteOnly(ti->schema, ConformObject(ti->schema, r.value));
    } else if (req->raw_state().flatmap_size() > 0) {
      return AddError(diags, "Unsupported stored state",
                      "state in the pre-0.12 flatmap format cannot be upgraded by this provider");
    }
    Encode(state, ti->type, resp->mutable_upgraded_state(), diags);
  });
}

grpc::Status GrpcProviderServer::Configure(grpc::ServerContext*,
                                           const tfplugin5::Configure::Request* req,
                                           tfplugin5::Configure::Response* resp) {
  auto* diags = resp->mutable_diagnostics();
  TraceRPC("Configure");
  return Guard(diags, [&] {
    Value cfg;
    if (!Decode(req->config(), ProviderType(), "provider configuration", &cfg, diags)) return;
    auto withdef = ApplyDefaults(provider_->schema, cfg);
    if (!withdef.ok()) return AddError(diags, withdef.err.message());
    Meta meta;
    if (provider_->configure) {
      ResourceData d(&provider_->schema, Value::Null(), withdef.value);
      // `configure` runs before `mu_` is taken, so slow work in it does not block type lookups or
      // other operations. When it fails, the earlier `meta_` and `configured_` stay as they were.
      ConfigureResult r = provider_->configure(d);
      if (r.err) return AddError(diags, r.err.message());
      meta = r.meta;
    }
    // Both fields change under one lock, so CurrentMeta cannot see `configured_` set without the
    // value that belongs to it.
    std::lock_guard<std::mutex> lock(mu_);
    meta_ = std::move(meta);
    configured_ = true;
  });
}

grpc::Status GrpcProviderServer::ReadResource(grpc::ServerContext*,
                                              const tfplugin5::ReadResource::Request* req,
                                              tfplugin5::ReadResource::Response* resp) {
  // Taken before any decoding, so a Stop that arrives while the request is being prepared still
  // interrupts this operation.
  const auto stop = StopContext();
  auto* diags = resp->mutable_diagnostics();
  // Set outside the guarded body, so the private data goes back to the host unchanged on the
  // failure paths as well.
  resp->set_private_(req->private_());
  TraceRPC("ReadResource", req->type_name());
  // The status of this first Guard is dropped on purpose: the identity step at the end runs even
  // if the body returned early or threw, and it reports into the same diagnostics.
  Guard(diags, [&] {
    const TypeInfo* ti = Lookup(req->type_name(), false, diags);
    if (!ti) return;
    Value current;
    if (!Decode(req->current_state(), ti->type, "current state", &current, diags)) return;
    if (current.is_null()) {
      Encode(current, ti->type, resp->mutable_new_state(), diags);
      return;
    }
    current = ConformObject(ti->schema, current);
    auto meta = CurrentMeta(*stop);
    const base::Context* ctx = stop.get();
    if (!meta.ok()) {
      // Not configured or stopping: the object is kept as it was, never dropped.
      AddError(diags, meta.err.message());
      Encode(current, ti->type, resp->mutable_new_state(), diags);
      return;
    }
    ResourceData d(&ti->schema, current, Value::Null());
    Error err = RunLogged(req->type_name(), "read", d, [&] {
      // A type without a `read` function succeeds and leaves `d` as loaded.
      return ti->res->read ? ti->res->read(ctx, d, meta.value) : Error();
    });
    if (err) {
      AddError(diags, err.message());
      // A failed read answers the state it started from, not what `d` may hold after a partial
      // read.
      Encode(current, ti->type, resp->mutable_new_state(), diags);
      return;
    }
    // When the read has cleared the identifier, State() is null, and the null answer tells the
    // host that the object is gone.
    Encode(StripUnknowns(d.State()), ti->type, resp->mutable_new_state(), diags);
  });
  return Guard(diags, [&] { AnswerReadIdentity(*req, resp); });
}

grpc::Status GrpcProviderServer::PlanResourceChange(
    grpc::ServerContext*, const tfplugin5::PlanResourceChange::Request* req,
    tfplugin5::PlanResourceChange::Response* resp) {
  auto* diags = resp->mutable_diagnostics();
  // False asks the host to hold plans and results to its strict consistency rules, so the planned
  // values and the applied state must really agree.
  resp->set_legacy_type_system(false);
  resp->set_planned_private(req->prior_private());
  TraceRPC("PlanResourceChange", req->type_name());
  Guard(diags, [&] {
    const TypeInfo* ti = Lookup(req->type_name(), false, diags);
    if (!ti) return;
    Value prior, proposed, config;
    if (!Decode(req->prior_state(), ti->type, "prior state", &prior, diags)) return;
    if (!Decode(req->proposed_new_state(), ti->type, "proposed state", &proposed, diags)) return;
    if (!Decode(req->config(), ti->type, "configuration", &config, diags)) return;
    // A null proposed state is a planned destroy, answered with a null plan. This is the only use
    // of the proposed state: the plan itself is worked out from the prior state and the
    // configuration.
    if (proposed.is_null() || config.is_null()) {
      Encode(Value::Null(), ti->type, resp->mutable_planned_state(), diags);
      return;
    }
    if (!prior.is_null()) prior = ConformObject(ti->schema, prior);
    // Write-only values never enter a plan, so they plan no change either.
    PlanResult plan = PlanChange(ti->schema, prior, WithoutWriteOnly(ti->schema, config));
    for (const auto& e : plan.errors) AddError(diags, e.err.message(), "", e.path);
    if (plan.err) return;
    // The hook sees the configuration with its write-only values and may edit the planned object
    // in place, so it has to run before the encoding. It does not receive the replacement paths,
    // which were settled by PlanChange.
    if (ti->res->plan_hook) {
      for (const auto& e : ti->res->plan_hook(prior, config, &plan.planned))
        AddError(diags, e.message(), "", PathOf(e));
      if (HasError(*diags)) return;
    }
    // The replacement paths follow only a plan that could be encoded.
    if (!Encode(plan.planned, ti->type, resp->mutable_planned_state(), diags)) return;
    for (const auto& p : plan.requires_replace) FillPath(p, resp->add_requires_replace());
  });
  return Guard(diags, [&] { AnswerPlanIdentity(*req, resp); });
}

grpc::Status GrpcProviderServer::ApplyResourceChange(
    grpc::ServerContext*, const tfplugin5::ApplyResourceChange::Request* req,
    tfplugin5::ApplyResourceChange::Response* resp) {
  const auto stop = StopContext();
  auto* diags = resp->mutable_diagnostics();
  resp->set_legacy_type_system(false);
  // The private data saved with the plan becomes that of the object, whatever the outcome of the
  // apply.
  resp->set_private_(req->planned_private());
  TraceRPC("ApplyResourceChange", req->type_name());
  Guard(diags, [&] {
    const TypeInfo* ti = Lookup(req->type_name(), false, diags);
    if (!ti) return;
    Value prior, planned, config;
    if (!Decode(req->prior_state(), ti->type, "prior state", &prior, diags)) return;
    if (!Decode(req->planned_state(), ti->type, "planned state", &planned, diags)) return;
    if (!Decode(req->config(), ti->type, "configuration", &config, diags)) return;
    auto meta = CurrentMeta(*stop);
    const base::Context* ctx = stop.get();
    if (!meta.ok()) {
      AddError(diags, meta.err.message());
      // Nothing was started, so the prior state is answered as it came; for a create that is null.
      Encode(prior, ti->type, resp->mutable_new_state(), diags);
      return;
    }
    const Operation op{*ti, req->type_name(), ctx, meta.value, config, diags};
    Value result;
    // The order of the tests matters: with both states null the delete branch is taken, and it
    // returns null without calling the type. After that, a null prior means create, and two
    // objects mean update.
    if (planned.is_null()) {
      result = ApplyDelete(op, prior);
    } else if (prior.is_null()) {
      result = ApplyCreate(op, planned);
    } else {
      result = ApplyUpdate(op, ConformObject(ti->schema, prior), planned);
    }
    // The result is encoded even when the operation added errors, because after a failure it holds
    // what must not be forgotten: the prior state or a partly created object.
    Encode(result, ti->type, resp->mutable_new_state(), diags);
  });
  return Guard(diags, [&] { AnswerApplyIdentity(*req, resp); });
}

grpc::Status GrpcProviderServer::ImportResourceState(
    grpc::ServerContext*, const tfplugin5::ImportResourceState::Request* req,
    tfplugin5::ImportResourceState::Response* resp) {
  const auto stop = StopContext();
  auto* diags = resp->mutable_diagnostics();
  TraceRPC("ImportResourceState", req->type_name());
  Guard(diags, [&] {
    const TypeInfo* ti = Lookup(req->type_name(), false, diags);
    if (!ti) return;
    if (!ti->res->importer)
      return AddError(diags, "resource " + req->type_name() + " doesn't support import");
    auto meta = CurrentMeta(*stop);
    const base::Context* ctx = stop.get();
    if (!meta.ok()) return AddError(diags, meta.err.message());
    std::string id;
    if (!ImportIdentifier(*ti, *req, &id, diags)) return;
    // The data is shared because the importer takes it by shared pointer and returns a list of
    // such pointers, which may include this one.
    auto d = std::make_shared<ResourceData>(&ti->schema, Value::Null(), Value::Null());
    d->SetId(id);
    ImportResult r;
    // The lambda replaces the whole of `r` and returns its error for the log; the assignment then
    // stores that same error back, leaving `r.data` intact.
    r.err = RunLogged(req->type_name(), "import", *d, [&] {
      r = ti->res->importer(ctx, d, meta.value);
      return r.err;
    });
    if (r.err) return AddError(diags, r.err.message());
    for (const auto& h : r.data) {
      if (!h) continue;
      Value st = StripUnknowns(h->State());
      if (st.is_null()) {
        // An object without an identifier is reported and skipped, while the others found by the
        // same import are still answered.
        AddError(diags, "The import produced an object without an identifier");
        continue;
      }
      auto* ir = resp->add_imported_resources();
      ir->set_type_name(req->type_name());
      Encode(st, ti->type, ir->mutable_state(), diags);
    }
    // An import that finds nothing is an error, but it is reported only when no earlier diagnostic
    // already explains the empty answer.
    if (resp->imported_resources_size() == 0 && !HasError(*diags))
      AddError(diags, "The import of " + req->type_name() + " found no object");
  });
  return Guard(diags, [&] { AnswerImportIdentity(*req, resp); });
}

grpc::Status GrpcProviderServer::ReadDataSource(grpc::ServerContext*,
                                                const tfplugin5::ReadDataSource::Request* req,
                                                tfplugin5::ReadDataSource::Response* resp) {
  const auto stop = StopContext();
  auto* diags = resp->mutable_diagnostics();
  TraceRPC("ReadDataSource", req->type_name());
  return Guard(diags, [&] {
    const TypeInfo* ti = Lookup(req->type_name(), true, diags);
    if (!ti) return;
    Value cfg;
    if (!Decode(req->config(), ti->type, "configuration", &cfg, diags)) return;
    // The configuration is brought into the schema's form first, then the defaults are filled in,
    // so the read sees them as if they had been written.
    auto withdef = ApplyDefaults(ti->schema, ConformObject(ti->schema, cfg));
    if (!withdef.ok()) return AddError(diags, withdef.err.message());
    auto meta = CurrentMeta(*stop);
    const base::Context* ctx = stop.get();
    if (!meta.ok()) return AddError(diags, meta.err.message());
    // A data source has no prior state; its configuration takes the place of the planned values.
    ResourceData d(&ti->schema, Value::Null(), withdef.value);
    Error err = RunLogged("data source " + req->type_name(), "read", d, [&] {
      return ti->res->read ? ti->res->read(ctx, d, meta.value) : Error();
    });
    if (err) AddError(diags, err.message());
    // The result must be wholly known and non-null, even when the read set no identifier.
    Encode(StripUnknowns(d.Object()), ti->type, resp->mutable_state(), diags);
  });
}

grpc::Status GrpcProviderServer::Stop(grpc::ServerContext*, const tfplugin5::Stop::Request*,
                                      tfplugin5::Stop::Response*) {
  TraceRPC("Stop");
  // Ends every wait and HTTP exchange under way; they report the interruption.
  base::Log("INFO", "the host asked the provider to stop: interrupting operations under way");
  // Stop only signals the operations and returns without waiting for them; each still sends its
  // own answer.
  InterruptOperations();
  return grpc::Status::OK;
}

namespace rpc {

bool Decode(const tfplugin5::DynamicValue& dv, const Type& t, const char* what, Value* out,
            Diagnostics* diags) {
  // The qualification is needed: a plain `Decode` here would find this function itself and recurse
  // without end. The same holds for Encode below.
  return plugin::Decode(dv, t, what, out, diags);
}

bool Encode(const Value& v, const Type& t, tfplugin5::DynamicValue* out, Diagnostics* diags) {
  return plugin::Encode(v, t, out, diags);
}

void ValidateWritten(const SchemaMap& m, const Value& obj, Diagnostics* diags,
                     const Resource* res) {
  // The empty path marks `obj` as the root, so diagnostics are placed relative to it.
  ValidateObject(m, obj, {}, diags, res);
}

void Trace(const char* rpc, const std::string& type) { TraceRPC(rpc, type); }

}  // namespace rpc
}  // namespace plugin
