#pragma once
// Errors about one attribute: the path travels with the error, so the host underlines the
// attribute the error is about rather than the resource's first line.

#include <string>

#include "base/error.h"
#include "plugin/diagnostics.h"

namespace plugin {

// `e` about the attribute at `path` (relative to the object being checked); its text and any
// detail it carries are kept.
base::Error AtAttribute(const base::Error& e, AttrPath path);
// `e` about the top-level attribute `name`.
base::Error AtAttribute(const base::Error& e, const std::string& name);
// `base` followed by the path `e` carries; `base` alone when it carries none.
AttrPath PathOf(const base::Error& e, const AttrPath& base = {});
// The detail `e` carried before AtAttribute wrapped it (the service's answer, say).
std::shared_ptr<const base::ErrorDetail> CauseOf(const base::Error& e);

}  // namespace plugin
