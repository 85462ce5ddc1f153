// Environment defaults and the pass-through importer.
#include "plugin/schema.h"

#include <cstdlib>

#include "plugin/resource_data.h"

namespace plugin {

DefaultFunc EnvDefaultFunc(std::string name, Value fallback) {
  return [name = std::move(name), fallback = std::move(fallback)]() -> Result<Value> {
    const char* v = std::getenv(name.c_str());
    if (v != nullptr && *v != '\0') return {Value(std::string(v)), {}};
    return {fallback, {}};
  };
}

ImportResult ImportStatePassthrough(const Context* /*ctx*/, std::shared_ptr<ResourceData> d,
                                    const Meta& /*meta*/) {
  ImportResult r;
  r.data.push_back(std::move(d));
  return r;
}

}  // namespace plugin
