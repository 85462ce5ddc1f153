// The provider service: provider functions. They take only their arguments, so they run in a
// process that was never configured, and their failures are function errors naming the
// argument at fault.
#include <exception>

#include "plugin/diagnostics.h"
#include "plugin/feature_schemas.h"
#include "plugin/function.h"
#include "plugin/grpc_provider.h"
#include "plugin/grpc_rpc.h"
#include "plugin/json_codec.h"
#include "plugin/kind_type.h"
#include "plugin/msgpack_codec.h"

namespace plugin {
namespace {

// The msgpack form wins when both are present. With neither, the argument counts as null, and Call
// then accepts or refuses it by the parameter's `allow_null`.
Result<Value> DecodeArgument(const tfplugin5::DynamicValue& dv, const Type& t) {
  if (!dv.msgpack().empty()) return MsgpackDecode(dv.msgpack(), t);
  if (!dv.json().empty()) return JsonDecode(dv.json(), t);
  return Value::Null();
}

// A negative `argument` leaves the index unset, which makes the error one about the call as a
// whole. Zero is a real index, the first argument, hence the test for >= 0. The text is passed
// through ValidUtf8 because it may hold text from the provider and protobuf string fields must be
// UTF-8.
void SetError(tfplugin5::CallFunction::Response* resp, const std::string& text, int argument) {
  auto* e = resp->mutable_error();
  e->set_text(ValidUtf8(text));
  if (argument >= 0) e->set_function_argument(argument);
}

// Calls `f`; answers its result or fills the function error.
void Call(const std::string& name, const Function& f, const tfplugin5::CallFunction::Request& req,
          tfplugin5::CallFunction::Response* resp) {
  const int n = static_cast<int>(f.parameters.size());
  // The exact count is settled before the loop, which indexes the parameters and the arguments
  // with the same `i`.
  if (req.arguments_size() != n)
    return SetError(resp,
                    name + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s") +
                        ", got " + std::to_string(req.arguments_size()),
                    -1);
  const Type ret = KindType(f.return_type, f.return_elem);
  std::vector<Value> args;
  bool unknown = false;
  for (int i = 0; i < n; ++i) {
    const FunctionParameter& p = f.parameters[i];
    // The first bad argument ends the call, and its position goes into the error so that the host
    // can point at it.
    auto v = DecodeArgument(req.arguments(i), KindType(p.type, p.elem));
    if (!v.ok())
      return SetError(resp, "Invalid value for \"" + p.name + "\": " + v.err.message(), i);
    if (v.value.is_null() && !p.allow_null)
      return SetError(resp, "Invalid value for \"" + p.name + "\": the argument must not be null",
                      i);
    // Only remembered here, not acted on: the remaining arguments are still decoded and checked,
    // so a null in a later argument is reported even when an earlier one is unknown. An unknown
    // inside a list or map counts as well.
    unknown = unknown || v.value.contains_unknown();
    args.push_back(std::move(v.value));
  }
  // Not known yet (the host should not send such arguments): the result is not known either.
  if (unknown) {
    auto r = MsgpackEncode(Value::Unknown(), ret);
    if (r.ok()) resp->mutable_result()->set_msgpack(std::move(r.value));
    return;
  }
  if (!f.impl) return SetError(resp, name + " has no implementation", -1);
  FunctionResult r = f.impl(args);
  // An index past the last parameter is replaced by -1, so the host does not get a position that
  // does not exist: with two parameters, 1 is kept and 2 becomes -1.
  if (r.err) return SetError(resp, r.err.message(), r.argument < n ? r.argument : -1);
  // All arguments were known at this point, so an unknown in the result is turned into an error
  // and takes the same path as a value that does not fit the return type.
  auto enc = r.value.contains_unknown() ? Result<std::string>(Error("the value is not known"))
                                        : MsgpackEncode(r.value, ret);
  if (!enc.ok())
    return SetError(resp, name + " returned an invalid value: " + enc.err.message(), -1);
  resp->mutable_result()->set_msgpack(std::move(enc.value));
}

}  // namespace

grpc::Status GrpcProviderServer::GetFunctions(grpc::ServerContext*,
                                              const tfplugin5::GetFunctions::Request*,
                                              tfplugin5::GetFunctions::Response* resp) {
  rpc::Trace("GetFunctions");
  return rpc::Guard(resp->mutable_diagnostics(), [&] {
    // An entry without a function is left out, in line with CallFunction, which answers such a
    // name as not found.
    for (const auto& [name, f] : provider_->functions)
      if (f) (*resp->mutable_functions())[name] = FunctionProto(*f);
  });
}

grpc::Status GrpcProviderServer::CallFunction(grpc::ServerContext*,
                                              const tfplugin5::CallFunction::Request* req,
                                              tfplugin5::CallFunction::Response* resp) {
  rpc::Trace("CallFunction", req->name());
  // Has its own handlers instead of rpc::Guard because this response reports failure through a
  // function error and not through diagnostics.
  try {
    auto it = provider_->functions.find(req->name());
    if (it == provider_->functions.end() || !it->second) {
      SetError(resp, "Function \"" + req->name() + "\" not found in provider", -1);
    } else {
      Call(req->name(), *it->second, *req, resp);
    }
  } catch (const std::exception& e) {
    // Clears what may already have been set, so the answer carries the error alone. The RPC status
    // stays OK, since the failure travels inside the response.
    resp->clear_result();
    SetError(resp, std::string("Internal error in the provider: ") + e.what(), -1);
  } catch (...) {
    resp->clear_result();
    SetError(resp, "Internal error in the provider: unexpected failure", -1);
  }
  return grpc::Status::OK;
}

}  // namespace plugin
