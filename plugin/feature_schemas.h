#pragma once
// The host messages declaring identities and functions.

#include "plugin/function.h"
#include "plugin/identity.h"
#include "proto/tfplugin5.pb.h"

namespace plugin {

// The host's identity schema of a resource type.
tfplugin5::ResourceIdentitySchema IdentitySchemaProto(const ResourceIdentity& id);
// The host's declaration of a function. Unknown arguments are never accepted: the host then
// answers an unknown result itself.
tfplugin5::Function FunctionProto(const Function& f);

}  // namespace plugin
