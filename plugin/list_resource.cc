// The state of a listed object, built the way a read builds it.
#include "plugin/list_resource.h"

#include "plugin/resource_data.h"
#include "plugin/timeouts.h"
#include "plugin/type.h"

namespace plugin {

Result<Value> ListedState(const Resource& res, const std::function<Error(ResourceData& d)>& fill) {
  const SchemaMap schema = WithImplicitId(ServedSchema(res));
  ResourceData d(&schema, Value::Null(), Value::Null());
  if (Error e = fill(d)) return e;
  Value st = d.State();
  if (st.is_null()) return Error("the listed object has no identifier");
  return st;
}

}  // namespace plugin
