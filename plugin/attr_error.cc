// Attribute paths carried by errors.
#include "plugin/attr_error.h"

#include <memory>

namespace plugin {
namespace {

// Keeps the path beside the detail the error already had, so adding a path loses nothing. It is
// private to this file: other code reaches it through PathOf and CauseOf.
struct AttributeDetail : base::ErrorDetail {
  AttrPath path;
  std::shared_ptr<const base::ErrorDetail> cause;
};

}  // namespace

base::Error AtAttribute(const base::Error& e, AttrPath path) {
  auto d = std::make_shared<AttributeDetail>();
  d->path = std::move(path);
  // Unwrapping first keeps details from nesting, but the newer path replaces the older: an error
  // wrapped at `a`, then at `b`, reports just `b`.
  d->cause = CauseOf(e);
  return base::Error(e.message(), std::move(d));
}

base::Error AtAttribute(const base::Error& e, const std::string& name) {
  return AtAttribute(e, AttrPath{PathStep{name}});
}

AttrPath PathOf(const base::Error& e, const AttrPath& base) {
  AttrPath out = base;
  if (const auto* d = dynamic_cast<const AttributeDetail*>(e.detail().get()))
    out.insert(out.end(), d->path.begin(), d->path.end());
  return out;
}

std::shared_ptr<const base::ErrorDetail> CauseOf(const base::Error& e) {
  if (const auto* d = dynamic_cast<const AttributeDetail*>(e.detail().get())) return d->cause;
  return e.detail();
}

}  // namespace plugin
