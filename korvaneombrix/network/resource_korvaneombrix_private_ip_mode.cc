// Resource korvaneombrix_private_ip_mode: a project's only-private-IP switch
// for peering connections. Nothing is created at the service: create and
// update set the switch, delete turns it off.
#include "base/log.h"
#include "client/korvaneombrix/private_ip_mode.h"
#include "korvaneombrix/common/import_project.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/network/private_ip_mode_binding.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// Ties a managed resource to one flag of a project, with the project identifier doubling as the
// resource identifier. Create and update share one function, which sends the flag, records the
// identifier and ends in the read, so the state is filled from the service's answer. Read and
// delete take the project from d.Id() and so depend on an identifier that create or an import has
// set.
constexpr const char* kWhat = "Korvane Only Private IP Mode for Peering Connections";

Error ReadPrivateIPMode(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Id();
  auto got = c.private_ip_mode->Get(ctx, project);
  // Tested ahead of the general error, so that a project that is gone is marked as gone instead of
  // being reported as a failed read.
  if (IsNotFound(got.resp, got.err)) {
    MarkGone(d, kWhat);
    return {};
  }
  if (got.err)
    return Prefixed("error reading " + std::string(kWhat) + " (" + project + ")", got.err);
  // Returns before Flatten, so an answer that lacks the flag ends in an error and writes no value
  // to the state.
  if (!got.value.enabled) return AnswerMismatch(kWhat, project, "no enabled flag");
  return PrivateIPModeBinding().Flatten(got.value, d, "private IP mode (" + project + ")");
}

// Create and update: sets the switch to the configured value.
Error CreateOrUpdatePrivateIPMode(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Get("project_id").as_string();
  auto req = PrivateIPModeBinding().Expand(d);
  if (req.err) return Prefixed("error setting " + std::string(kWhat), req.err);
  auto updated = c.private_ip_mode->Update(ctx, project, req.value);
  if (updated.err) return Prefixed("error setting " + std::string(kWhat), updated.err);
  // Set only once the update has succeeded, and before the read, which takes its project from
  // d.Id(). If that read then fails, the identifier is already recorded.
  d.SetId(project);
  return ReadPrivateIPMode(ctx, d, c);
}

Error DeletePrivateIPMode(const Context* ctx, ResourceData& d, Client& c) {
  // Built fresh rather than expanded from the configuration, so the delete sends false whatever
  // value the resource held.
  PrivateIPMode req;
  req.enabled = false;
  auto updated = c.private_ip_mode->Update(ctx, d.Id(), req);
  // A project that is gone has no mode left to turn off.
  if (IsNotFound(updated.resp, updated.err)) return {};
  if (updated.err)
    return Prefixed("error deleting " + std::string(kWhat) + " (" + d.Id() + ")", updated.err);
  return {};
}

plugin::ImportResult ImportPrivateIPMode(const Context* ctx, std::shared_ptr<ResourceData> d,
                                         Client& c) {
  if (Error e = CheckImportedProject(ctx, c, "a private IP mode", d->Id())) return e;
  // The imported identifier is the project identifier. It is copied to project_id because that is
  // the attribute create and update read the project from.
  if (Error e = SetFields(*d, "private IP mode (" + d->Id() + ")", {{"project_id", d->Id()}}))
    return e;
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> ResourcePrivateIPMode() {
  auto r = std::make_shared<plugin::Resource>();
  r->schema = PrivateIPModeBinding().ResourceSchema();
  r->create = Operation(CreateOrUpdatePrivateIPMode);
  r->read = Operation(ReadPrivateIPMode);
  r->update = Operation(CreateOrUpdatePrivateIPMode);
  r->del = Operation(DeletePrivateIPMode);
  r->importer = Operation(ImportPrivateIPMode);
  return r;
}

}  // namespace korvaneombrix
