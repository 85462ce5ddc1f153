// Environment defaults, the pass-through importer, comparison by meaning and the declaration check.
#include "plugin/schema.h"

#include <cstdlib>

#include "plugin/resource_data.h"

namespace plugin {

// Supplies the ready-made functions that declarations plug in, and walks a schema map for faults.
// The returned closures own their captures, so they outlive the declaring call, and the
// environment is read at each call for a default, not at declaration.
DefaultFunc EnvDefaultFunc(std::string name, Value fallback) {
  return [name = std::move(name), fallback = std::move(fallback)]() -> Result<Value> {
    const char* v = std::getenv(name.c_str());
    if (v != nullptr && *v != '\0') return {Value(std::string(v)), {}};
    return {fallback, {}};
  };
}

SameFunc SameBy(StateFunc canonical) {
  return [canonical = std::move(canonical)](const Value& a, const Value& b) {
    return canonical(a) == canonical(b);
  };
}

namespace {

void CollectFaults(const SchemaMap& m, const std::string& where, std::vector<std::string>* out) {
  for (const auto& [name, s] : m) {
    // A "port" nested in "rule" is reported as "rule.port"; a top-level name stands bare.
    const std::string path = where.empty() ? name : where + "." + name;
    // Only computed alone is not writable: optional plus computed counts, and so does no flag at
    // all, matching PresentedOptional.
    const bool writable = s.required || s.optional || !s.computed;
    if (s.state_func && writable)
      out->push_back(path + ": a normaliser on a value the user writes (compare with same_func)");
    // An elem that is unset or a plain Kind yields null here and ends the descent.
    if (auto* nested = std::get_if<std::shared_ptr<Resource>>(&s.elem); nested && *nested)
      CollectFaults((*nested)->schema, path, out);
  }
}

}  // namespace

std::vector<std::string> SchemaFaults(const SchemaMap& m) {
  std::vector<std::string> out;
  CollectFaults(m, "", &out);
  return out;
}

ImportResult ImportStatePassthrough(const Context* /*ctx*/, std::shared_ptr<ResourceData> d,
                                    const Meta& /*meta*/) {
  ImportResult r;
  // The handle passes on unchanged as the sole entry, with no lookup.
  r.data.push_back(std::move(d));
  return r;
}

}  // namespace plugin
