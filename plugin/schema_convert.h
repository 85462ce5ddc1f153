#pragma once
// Converts declared schema maps into the host's schema messages.

#include "plugin/schema.h"
#include "proto/tfplugin5.pb.h"

namespace plugin {

// The host schema of a provider configuration (no implicit `id`).
tfplugin5::Schema ProviderSchemaProto(const SchemaMap& m);
// The host schema of a resource or data source (`id` added when missing).
tfplugin5::Schema ResourceSchemaProto(const Resource& r);

// The host schema of an ephemeral resource type (no implicit `id`; attributes with a default
// are computed, since the answer holds the default).
tfplugin5::Schema EphemeralSchemaProto(const SchemaMap& m);

// True when the attribute is presented to the host as optional: required
// attributes with a default or default function, and attributes with no flag.
bool PresentedOptional(const Schema& s);

}  // namespace plugin
