// The provider service: ephemeral resources. Open, Renew and Close run with the configured
// provider value under the server's stop context, like the other operations.
#include "plugin/attr_value.h"
#include "plugin/ephemeral.h"
#include "plugin/grpc_provider.h"
#include "plugin/grpc_rpc.h"
#include "plugin/notes.h"
#include "plugin/plan.h"

namespace plugin {
namespace {

// Splits the time into whole seconds and the nanoseconds left over. Rounding down rather than
// towards zero keeps the nanoseconds between 0 and 999,999,999 for times before the epoch too:
// -1.5 s becomes -2 s and 500,000,000 ns, where truncation would give -1 s and a negative
// remainder that a Timestamp does not allow.
void SetTime(std::chrono::system_clock::time_point t, google::protobuf::Timestamp* out) {
  const auto since = t.time_since_epoch();
  const auto secs = std::chrono::floor<std::chrono::seconds>(since);
  out->set_seconds(secs.count());
  out->set_nanos(static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs).count()));
}

// The answer's result: what Open gave, and the configuration's values where it gave nothing.
Value OpenedResult(const SchemaMap& m, const Value& config, const Value& opened) {
  // Driven by the schema and not by what was opened, so a key the schema does not declare is
  // dropped here. When `opened` is not a map, each attribute falls back to the configuration.
  ValueMap out;
  for (const auto& [name, s] : m) {
    // Presence of the key decides, not its value: an attribute opened as null stays null and does
    // not take the configured value.
    const bool given = opened.kind() == Value::Kind::Map && opened.as_map().count(name) > 0;
    out.emplace(name, given ? opened.as_map().at(name) : Field(config, name));
  }
  return StripUnknowns(ConformObject(m, Value(std::move(out))));
}

}  // namespace

grpc::Status GrpcProviderServer::ValidateEphemeralResourceConfig(
    grpc::ServerContext*, const tfplugin5::ValidateEphemeralResourceConfig::Request* req,
    tfplugin5::ValidateEphemeralResourceConfig::Response* resp) {
  auto* diags = resp->mutable_diagnostics();
  rpc::Trace("ValidateEphemeralResourceConfig", req->type_name());
  return rpc::Guard(diags, [&] {
    const BlockInfo* bi = LookupBlock(req->type_name(), false, diags);
    Value cfg;
    // The order of the two tests matters: decoding needs the type from `bi`, so it must not run
    // when the lookup gave null.
    if (!bi || !rpc::Decode(req->config(), bi->type, "configuration", &cfg, diags)) return;
    rpc::ValidateWritten(bi->res->schema, cfg, diags, bi->res.get());
  });
}

grpc::Status GrpcProviderServer::OpenEphemeralResource(
    grpc::ServerContext*, const tfplugin5::OpenEphemeralResource::Request* req,
    tfplugin5::OpenEphemeralResource::Response* resp) {
  // Held outside the lambda so that the raw pointer given to `open` stays valid for the whole
  // call.
  const auto stop = StopContext();
  auto* diags = resp->mutable_diagnostics();
  rpc::Trace("OpenEphemeralResource", req->type_name());
  return rpc::Guard(diags, [&] {
    const BlockInfo* bi = LookupBlock(req->type_name(), false, diags);
    Value cfg;
    if (!bi || !rpc::Decode(req->config(), bi->type, "configuration", &cfg, diags)) return;
    const SchemaMap& schema = bi->res->schema;
    // The configuration with defaults serves twice: as the input of `open`, and as the fallback in
    // OpenedResult, so a default also shows up in the answer where `open` returned nothing for
    // that attribute.
    auto withdef = ApplyDefaults(schema, ConformObject(schema, cfg));
    if (!withdef.ok()) return AddError(diags, withdef.err.message());
    auto meta = CurrentMeta(*stop);
    if (!meta.ok()) return AddError(diags, meta.err.message());
    // at() throws for a name that is not in the map, so this must come after the lookup has
    // accepted the type name.
    const EphemeralResource& eph = *provider_->ephemeral_resources.at(req->type_name());
    if (!eph.open) return AddError(diags, req->type_name() + " cannot be opened");
    EphemeralOpenResult r = eph.open(stop.get(), withdef.value, meta.value);
    AddNotes(r.notes, diags);
    // Even a failed open hands over its private data, so that the close the host sends at once
    // can release what was made.
    if (!r.private_data.empty()) resp->set_private_(r.private_data);
    // Warnings pass through and the result is still sent; an error note ends the call with only
    // diagnostics and any private data set above.
    if (HasErrorNote(r.notes)) return;
    if (!rpc::Encode(OpenedResult(schema, withdef.value, r.result), bi->type,
                     resp->mutable_result(), diags))
      return;
    if (r.renew_at) SetTime(*r.renew_at, resp->mutable_renew_at());
  });
}

grpc::Status GrpcProviderServer::RenewEphemeralResource(
    grpc::ServerContext*, const tfplugin5::RenewEphemeralResource::Request* req,
    tfplugin5::RenewEphemeralResource::Response* resp) {
  const auto stop = StopContext();
  auto* diags = resp->mutable_diagnostics();
  rpc::Trace("RenewEphemeralResource", req->type_name());
  // Echoed before anything can fail, so each early return below still hands back the private data
  // the host sent. Only a renewal without error notes replaces it.
  if (req->has_private_()) resp->set_private_(req->private_());
  return rpc::Guard(diags, [&] {
    if (!LookupBlock(req->type_name(), false, diags)) return;
    const EphemeralResource& eph = *provider_->ephemeral_resources.at(req->type_name());
    if (!eph.renew) return;  // nothing to extend: the private data comes back, renewing stops
    auto meta = CurrentMeta(*stop);
    if (!meta.ok()) return AddError(diags, meta.err.message());
    EphemeralRenewResult r = eph.renew(stop.get(), req->private_(), meta.value);
    AddNotes(r.notes, diags);
    if (HasErrorNote(r.notes)) return;
    // Set without a test for empty, unlike in the open: an empty string from `renew` replaces the
    // echoed data.
    resp->set_private_(r.private_data);
    if (r.renew_at) SetTime(*r.renew_at, resp->mutable_renew_at());
  });
}

grpc::Status GrpcProviderServer::CloseEphemeralResource(
    grpc::ServerContext*, const tfplugin5::CloseEphemeralResource::Request* req,
    tfplugin5::CloseEphemeralResource::Response* resp) {
  const auto stop = StopContext();
  auto* diags = resp->mutable_diagnostics();
  rpc::Trace("CloseEphemeralResource", req->type_name());
  return rpc::Guard(diags, [&] {
    if (!LookupBlock(req->type_name(), false, diags)) return;
    const EphemeralResource& eph = *provider_->ephemeral_resources.at(req->type_name());
    // Tested before the provider value is fetched, so a type with nothing to release closes
    // without error even if that value cannot be had.
    if (!eph.close) return;
    auto meta = CurrentMeta(*stop);
    if (!meta.ok()) return AddError(diags, meta.err.message());
    // The notes are the whole outcome of a close: its errors reach the host as diagnostics and
    // there is no other field to fill.
    AddNotes(eph.close(stop.get(), req->private_(), meta.value), diags);
  });
}

}  // namespace plugin
