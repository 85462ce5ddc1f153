#pragma once
// List resources: how to find the objects of a managed resource type that the service holds, for
// the host's query command and its generated configuration.

#include <cstdint>
#include <functional>
#include <string>

#include "plugin/notes.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace plugin {

// One result of a listing.
struct ListEvent {
  std::string display_name{};
  // The object's state under the managed type's schema, as a read gives it; the server derives
  // the identity from it. Null with an error note: the event reports a failure.
  Value state{};
  Notes notes{};
};

// Sends one event; false when the host cancelled the stream or the limit is reached, so the
// lister stops paging.
using ListEmitFunc = std::function<bool(ListEvent event)>;

// Lists the objects: (stop context, the `config` block with defaults, whether the host wants the
// whole objects, the host's limit, provider value, emit). An error returned is sent as a last
// event naming what failed.
using ListFunc =
    std::function<Error(const Context* ctx, const Value& config, bool include_resource_object,
                        int64_t limit, const Meta& meta, const ListEmitFunc& emit)>;

// The state a read of `res` gives for one listed object: `fill` sets the identifier and the
// attributes on an empty handle, as a read does. An error when it fails or sets no identifier.
Result<Value> ListedState(const Resource& res, const std::function<Error(ResourceData& d)>& fill);

// A list resource of the managed type of the same name.
struct ListResourceType {
  SchemaMap schema{};  // the `config` block
  ObjectValidateFunc validate{};
  ListFunc list{};
};

}  // namespace plugin
