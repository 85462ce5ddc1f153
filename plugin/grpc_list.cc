// The provider service: list resources (a server stream of the objects a managed type finds)
// and the configuration generated for an object's state.
#include <exception>
#include <mutex>

#include "plugin/attr_value.h"
#include "plugin/generate_config.h"
#include "plugin/grpc_provider.h"
#include "plugin/grpc_rpc.h"
#include "plugin/list_resource.h"
#include "plugin/notes.h"
#include "plugin/plan.h"
#include "plugin/write_only.h"

namespace plugin {
namespace {

// The reason a listing's context is cancelled with when the host stops reading.
constexpr const char* kListingEnded = "the host stopped reading the listing";

// Sends the listing's events: identity from the state, the object when asked for, and stops
// after the limit, an error event, or when the host cancels.
class ListStream {
 public:
  // Owns none of what it is given. The contexts, the writer and the type must outlive the stream,
  // which holds because ListResource keeps it on its stack for the length of one listing.
  ListStream(grpc::ServerContext* sctx, grpc::ServerWriter<tfplugin5::ListResource::Event>* w,
             const GrpcProviderServer::TypeInfo& ti, bool include, int64_t limit,
             const base::Context* ctx)
      : sctx_(sctx), writer_(w), ti_(ti), include_(include), limit_(limit), ctx_(ctx) {}

  // Sends one event; false when the listing must stop.
  bool Emit(ListEvent ev) {
    // Held over the whole event, including the write: it keeps the writes from overlapping, which
    // a ServerWriter does not allow, and keeps the count and the open flag in step if a lister
    // emits from several threads.
    std::lock_guard<std::mutex> lock(mu_);
    // A lister that goes on after being told to stop gets false again, and nothing more is
    // written.
    if (!open_) return false;
    if (sctx_->IsCancelled()) return Close();
    tfplugin5::ListResource::Event out;
    out.set_display_name(ValidUtf8(ev.display_name));
    auto* diags = out.mutable_diagnostic();
    AddNotes(ev.notes, diags);
    // Becomes true only for an event with an identity and, when asked for, the object. Only these
    // count towards the limit; an event with just warnings does not.
    bool result = false;
    if (!ev.state.is_null()) {
      const Value st =
          StripUnknowns(WithoutWriteOnly(ti_.schema, ConformObject(ti_.schema, ev.state)));
      // Derived from the cleaned state, the same value that is sent as the object, so the two
      // agree.
      auto id = DeriveIdentity(*ti_.res->identity, st);
      if (!id.ok()) {
        AddError(diags, "Missing Resource Identity",
                 "The identity of \"" + ev.display_name +
                     "\" cannot be derived from its state: " + id.err.message());
      } else if (rpc::FillIdentity(*ti_.res->identity, id.value, out.mutable_identity(), diags)) {
        // Without a request for the object, the identity alone makes the result complete.
        result = !include_ || rpc::Encode(st, ti_.type, out.mutable_resource_object(), diags);
      }
    }
    // For example, an event with only a display name is skipped and the listing goes on.
    if (!result && out.diagnostic_size() == 0) return true;  // nothing to tell
    if (!writer_->Write(out)) return Close();
    // The host stops reading at an error, and after `limit` results.
    if (HasError(*diags) || (result && ++sent_ >= limit_)) {
      open_ = false;
      return false;
    }
    return true;
  }

  // Sends an error event unless the stream is over.
  void Fail(const Error& err) {
    // Takes the same lock as Emit and checks the same flag, so an error the lister returns because
    // its context was cancelled, or after the limit was reached, is dropped.
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_ || sctx_->IsCancelled()) return;
    tfplugin5::ListResource::Event out;
    AddError(out.mutable_diagnostic(), err.message());
    writer_->Write(out);
    open_ = false;
  }

 private:
  // Called with `mu_` held and must not lock it again, as std::mutex is not recursive. Cancelling
  // the context reaches a lister that is waiting on something and would not see the false result
  // soon.
  bool Close() {
    open_ = false;
    ctx_->Cancel(kListingEnded);
    return false;
  }

  grpc::ServerContext* sctx_;
  grpc::ServerWriter<tfplugin5::ListResource::Event>* writer_;
  const GrpcProviderServer::TypeInfo& ti_;
  const bool include_;
  const int64_t limit_;
  const base::Context* ctx_;
  std::mutex mu_;
  bool open_ = true;
  int64_t sent_ = 0;
};

}  // namespace

grpc::Status GrpcProviderServer::ValidateListResourceConfig(
    grpc::ServerContext*, const tfplugin5::ValidateListResourceConfig::Request* req,
    tfplugin5::ValidateListResourceConfig::Response* resp) {
  auto* diags = resp->mutable_diagnostics();
  rpc::Trace("ValidateListResourceConfig", req->type_name());
  return rpc::Guard(diags, [&] {
    const BlockInfo* bi = LookupBlock(req->type_name(), true, diags);
    Value cfg;
    if (!bi || !rpc::Decode(req->config(), bi->type, "list configuration", &cfg, diags)) return;
    rpc::ValidateWritten(bi->res->schema, cfg, diags, bi->res.get());
  });
}

grpc::Status GrpcProviderServer::ListResource(
    grpc::ServerContext* sctx, const tfplugin5::ListResource::Request* req,
    grpc::ServerWriter<tfplugin5::ListResource::Event>* writer) {
  const auto stop = StopContext();
  rpc::Trace("ListResource", req->type_name());
  // A stream has no response message to hold diagnostics, so those from before the listing are
  // gathered here and sent as one event at the end.
  Diagnostics diags;
  rpc::Guard(&diags, [&] {
    const BlockInfo* bi = LookupBlock(req->type_name(), true, &diags);
    // The same name is looked up twice: the list block gives the schema of the configuration, the
    // managed type gives the schema and identity of the objects found.
    const TypeInfo* ti = bi ? Lookup(req->type_name(), false, &diags) : nullptr;
    if (!ti) return;
    // Required before the stream is made, because Emit dereferences the identity without a test.
    if (!ti->res->identity)
      return AddError(&diags, "Resource type " + req->type_name() + " has no identity");
    Value cfg;
    if (!rpc::Decode(req->config(), bi->type, "list configuration", &cfg, &diags)) return;
    const SchemaMap& schema = bi->res->schema;
    auto withdef = ApplyDefaults(schema, ConformObject(schema, cfg));
    if (!withdef.ok()) return AddError(&diags, withdef.err.message());
    auto meta = CurrentMeta(*stop);
    if (!meta.ok()) return AddError(&diags, meta.err.message());
    const ListResourceType& lr = *provider_->list_resources.at(req->type_name());
    // A limit of zero or less must end here: Emit counts after writing, so it would let one result
    // through.
    if (req->limit() <= 0 || !lr.list) return;
    // A child of the stop context, so that a stopping server reaches the lister, while ending this
    // listing leaves the server's own context alone.
    auto ctx = base::Context::WithCancel(stop.get());
    ListStream stream(sctx, writer, *ti, req->include_resource_object(), req->limit(), ctx.get());
    // Refers to the stream on this stack, so the lister may call it only until it returns.
    const ListEmitFunc emit = [&stream](ListEvent ev) { return stream.Emit(std::move(ev)); };
    Error err;
    // Caught here and not left to rpc::Guard, so that an exception goes through Fail and is
    // dropped if the stream is already over.
    try {
      err = lr.list(ctx.get(), withdef.value, req->include_resource_object(), req->limit(),
                    meta.value, emit);
    } catch (const std::exception& e) {
      err = Error(std::string("Internal error in the provider: ") + e.what());
    } catch (...) {
      err = Error("Internal error in the provider: unexpected failure");
    }
    if (err) stream.Fail(err);
  });
  // Warnings are sent as well as errors, since the test is for any diagnostic at all.
  if (diags.size() > 0) {
    tfplugin5::ListResource::Event out;
    *out.mutable_diagnostic() = diags;
    writer->Write(out);
  }
  return grpc::Status::OK;
}

grpc::Status GrpcProviderServer::GenerateResourceConfig(
    grpc::ServerContext*, const tfplugin5::GenerateResourceConfig::Request* req,
    tfplugin5::GenerateResourceConfig::Response* resp) {
  auto* diags = resp->mutable_diagnostics();
  rpc::Trace("GenerateResourceConfig", req->type_name());
  return rpc::Guard(diags, [&] {
    const TypeInfo* ti = Lookup(req->type_name(), false, diags);
    Value state;
    if (!ti || !rpc::Decode(req->state(), ti->type, "state", &state, diags)) return;
    if (state.is_null())
      return AddError(diags, "No state to generate the configuration of " + req->type_name());
    // Done before the choice below, so the type's own generator and the general one start from the
    // same shape.
    state = ConformObject(ti->schema, state);
    Value cfg;
    if (ti->res->generate_config) {
      auto r = ti->res->generate_config(state);
      if (!r.ok()) return AddError(diags, r.err.message());
      // The type's own generator may return an object that leaves attributes out, so its result is
      // conformed to the schema before encoding.
      cfg = ConformObject(ti->schema, r.value);
    } else {
      cfg = GenerateConfig(ti->schema, state);
    }
    rpc::Encode(StripUnknowns(cfg), ti->type, resp->mutable_config(), diags);
  });
}

}  // namespace plugin
