#pragma once
// Helpers shared by the files that implement the provider service's methods.

#include <exception>
#include <string>

#include <grpcpp/support/status.h>

#include "plugin/diagnostics.h"
#include "plugin/identity.h"
#include "plugin/schema.h"
#include "plugin/type.h"
#include "plugin/value.h"
#include "proto/tfplugin5.pb.h"

namespace plugin::rpc {

// Decodes a value under `t` (empty: null); an error diagnostic "Invalid <what>" when it does
// not fit.
bool Decode(const tfplugin5::DynamicValue& dv, const Type& t, const char* what, Value* out,
            Diagnostics* diags);
// Encodes a value as msgpack under `t`; an error diagnostic (and a null value) when it does not
// fit.
bool Encode(const Value& v, const Type& t, tfplugin5::DynamicValue* out, Diagnostics* diags);
// Runs the validators of known written values and the object rule of `res`, as for resources.
void ValidateWritten(const SchemaMap& m, const Value& obj, Diagnostics* diags, const Resource* res);
// Logs an RPC of the host at TRACE.
void Trace(const char* rpc, const std::string& type = "");

// The identity carried by `data` (null when absent or empty).
Result<Value> DecodeIdentity(const ResourceIdentity& id, const tfplugin5::ResourceIdentityData& d);
// Fills `out` with the identity `v`, encoded under the identity type, nulls included.
bool FillIdentity(const ResourceIdentity& id, const Value& v, tfplugin5::ResourceIdentityData* out,
                  Diagnostics* diags);

// Runs `f`, turning anything it throws into an error diagnostic; answers OK.
template <class F>
grpc::Status Guard(Diagnostics* diags, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    AddError(diags, "Internal error in the provider", e.what());
  } catch (...) {
    AddError(diags, "Internal error in the provider", "unexpected failure");
  }
  return grpc::Status::OK;
}

}  // namespace plugin::rpc
