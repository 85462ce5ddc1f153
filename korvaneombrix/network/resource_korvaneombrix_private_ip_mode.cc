// Resource korvaneombrix_private_ip_mode: a project's only-private-IP switch
// for peering connections. Nothing is created at the service: create and
// update set the switch, delete turns it off.
#include "base/log.h"
#include "client/korvaneombrix/private_ip_mode.h"
#include "korvaneombrix/common/operation.h"
#include "korvaneombrix/resources.h"
#include "plugin/resource_data.h"

namespace korvaneombrix {
namespace {

using base::Error;
using plugin::Kind;
using plugin::ResourceData;

// Keeps one boolean per project in step with the configuration through Get and Update calls on the
// service. The project identifier doubles as the resource identifier, so read and delete find
// their target through d.Id() alone. Create and update share one function that sends the flag,
// records the identifier and then ends in the read function, which puts the service's own answer
// into state. Import fills in the project field that read does not set.
constexpr const char* kWhat = "Korvane Only Private IP Mode for Peering Connections";

// Needs d.Id() to be set already. The not-found test comes before the general error test, because
// a 404 means the resource is gone and must not fail the read.
Error resourceKorvaneOmbrixPrivateIPModeRead(const Context* ctx, ResourceData& d, Client& c) {
  const std::string project = d.Id();
  auto got = c.PrivateIPMode->Get(ctx, project);
  if (IsNotFound(got.resp, got.err)) {
    markGone(d, kWhat);
    return {};
  }
  if (got.err)
    return prefixed("error reading " + std::string(kWhat) + " (" + project + ")", got.err);
  // An answer without the flag is refused rather than read as false; otherwise a malformed answer
  // would look like a switch that is off.
  if (!got.value.Enabled) return answerMismatch(kWhat, project, "no enabled flag");
  if (Error e = d.Set("enabled", *got.value.Enabled))
    return prefixed("error reading " + std::string(kWhat) + " (" + project + ")", e);
  return {};
}

// Create and update: sets the switch to the configured value.
Error resourceKorvaneOmbrixPrivateIPModeCreateOrUpdate(const Context* ctx, ResourceData& d,
                                                       Client& c) {
  const std::string project = d.Get("project_id").as_string();
  PrivateIPMode req;
  req.Enabled = d.Get("enabled").as_bool();
  auto updated = c.PrivateIPMode->Update(ctx, project, req);
  if (updated.err) return prefixed("error setting " + std::string(kWhat), updated.err);
  // Set only after the update succeeded, so a refused create leaves no identifier behind, and
  // before the read, which takes the project from d.Id().
  d.SetId(project);
  return resourceKorvaneOmbrixPrivateIPModeRead(ctx, d, c);
}

Error resourceKorvaneOmbrixPrivateIPModeDelete(const Context* ctx, ResourceData& d, Client& c) {
  PrivateIPMode req;
  // The flag is sent explicitly as false, since delete is an ordinary update at the service.
  req.Enabled = false;
  auto updated = c.PrivateIPMode->Update(ctx, d.Id(), req);
  // A project that is gone has no mode left to turn off.
  if (IsNotFound(updated.resp, updated.err)) return {};
  if (updated.err)
    return prefixed("error deleting " + std::string(kWhat) + " (" + d.Id() + ")", updated.err);
  return {};
}

// Copies the imported identifier into project_id, the one field the read function never sets. The
// enabled flag is left to that read.
plugin::ImportResult resourceKorvaneOmbrixPrivateIPModeImportState(const Context*,
                                                                   std::shared_ptr<ResourceData> d,
                                                                   const plugin::Meta&) {
  if (Error e = setFields(*d, "private IP mode (" + d->Id() + ")", {{"project_id", d->Id()}}))
    return e;
  return std::vector{d};
}

}  // namespace

std::shared_ptr<plugin::Resource> resourceKorvaneOmbrixPrivateIPMode() {
  auto r = std::make_shared<plugin::Resource>();
  // A new project means a new resource, because the identifier is the project itself; an update
  // therefore always meets the project it was created for.
  r->schema["project_id"] = {.type = Kind::String,
                             .required = true,
                             .force_new = true,
                             .description = "Identifier of the project whose mode is managed."};
  r->schema["enabled"] = {
      .type = Kind::Bool,
      .required = true,
      .description = "Whether the project's peering connections use private IP addresses only."};
  r->create = operation(resourceKorvaneOmbrixPrivateIPModeCreateOrUpdate);
  r->read = operation(resourceKorvaneOmbrixPrivateIPModeRead);
  r->update = operation(resourceKorvaneOmbrixPrivateIPModeCreateOrUpdate);
  r->del = operation(resourceKorvaneOmbrixPrivateIPModeDelete);
  r->importer = resourceKorvaneOmbrixPrivateIPModeImportState;
  return r;
}

}  // namespace korvaneombrix
