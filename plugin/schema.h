#pragma once
// The declaration model: attribute descriptors, resource definitions and the
// provider definition that the protocol server turns into the host's schemas.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "plugin/value.h"

namespace plugin {

using base::Context;
using base::Error;
using base::ErrorDetail;
using base::Result;

class ResourceData;
struct Resource;
struct ResourceIdentity;   // plugin/identity.h
struct Function;           // plugin/function.h
struct EphemeralResource;  // plugin/ephemeral.h
struct ListResourceType;   // plugin/list_resource.h

// The kind of an attribute.
enum class Kind { Bool, Int, Float, String, List, Map, Set };

// Warnings and errors a validator reports for one written value.
struct ValidationResult {
  std::vector<std::string> warnings;
  std::vector<Error> errors;
};

// Checks a written value; given (value, attribute name).
using ValidateFunc = std::function<ValidationResult(const Value& v, const std::string& key)>;
// Normalises a written value into the text that is stored and compared.
using StateFunc = std::function<std::string(const Value& v)>;
// Tells whether two known values of a primitive attribute mean the same (e.g. two spellings of
// one region); such values plan and read as no change to the service.
using SameFunc = std::function<bool(const Value& a, const Value& b)>;
// Gives a set element's identity number.
using SetHashFunc = std::function<int64_t(const Value& element)>;
// Checks a whole written object; given the object value.
using ObjectValidateFunc = std::function<ValidationResult(const Value& obj)>;
// Gives a default value at plan time (environment defaults).
using DefaultFunc = std::function<Result<Value>()>;

// The provider value handed to every operation (the API client).
using Meta = std::shared_ptr<void>;

// How a list or set of nested objects appears to the host: a nested block (its count follows
// the configuration) or an attribute of object type (left out, it may take the service's value).
// kInferred keeps the older rule: computed ones are attributes, the others blocks.
enum class Nesting { kInferred, kBlock, kAttribute };

// One attribute descriptor (every member has a default initializer, so that a declaration naming
// only some members draws no missing-initializer warning). Declare it with designated
// initializers, in this order:
//   {.type = Kind::String, .required = true, .force_new = true, .description = "..."}
// Fields: type, required, optional, computed, force_new, sensitive, write_only, default_value,
// default_func, elem, max_items, state_func, same_func, changed_by, set_func, validate_func,
// description.
struct Schema {
  Kind type = Kind::String;
  bool required = false;
  bool optional = false;
  bool computed = false;
  bool force_new = false;  // a change replaces the object
  bool sensitive = false;  // never shown in plans or logs
  // Read by create and update from the configuration only; null in every plan, state and
  // answer. Top-level, optional, not computed, without default or replacement, never a set.
  bool write_only = false;
  std::optional<Value> default_value{};
  DefaultFunc default_func{};
  // For list, set and map: an element kind, or a nested resource definition.
  std::variant<std::monostate, Kind, std::shared_ptr<Resource>> elem{};
  int max_items = 0;  // nested blocks: at most this many (0: no limit); the host enforces it
  StateFunc state_func{};  // only for values the service sets: a written value is kept as written
  SameFunc same_func{};    // written values that mean the same as the stored one are no change
  // A computed value that an update may change: the attributes of the same object whose change
  // makes it unknown in the plan ("*": any change). Otherwise an update plans the prior value.
  std::vector<std::string> changed_by{};
  SetHashFunc set_func{};
  ValidateFunc validate_func{};
  std::string description{};  // one sentence, shown by the host and in the reference docs
  Nesting nesting = Nesting::kInferred;  // lists and sets of nested objects: block or attribute
  // The named plan steps this descriptor was declared with (plugin/plan_step.h), kept for the
  // reference pages and tests; ApplyPlanSteps has already set the fields planning reads.
  std::vector<std::string> plan_steps{};
};

using SchemaMap = std::map<std::string, Schema>;

// create / read / update / delete: (handle, provider value) -> error.
using CrudFunc = std::function<Error(const Context* ctx, ResourceData& d, const Meta& meta)>;

// What an importer returns: the handles to read and store.
struct [[nodiscard]] ImportResult {
  std::vector<std::shared_ptr<ResourceData>> data;
  Error err;

  ImportResult() = default;
  ImportResult(Error e) : err(std::move(e)) {}  // NOLINT: an error converts implicitly
  ImportResult(std::vector<std::shared_ptr<ResourceData>> d, Error e = {})
      : data(std::move(d)), err(std::move(e)) {}
};
using ImportFunc = std::function<ImportResult(const Context* ctx, std::shared_ptr<ResourceData> d,
                                              const Meta& meta)>;

// A resource type, a data source (read only) or a nested block's element.
struct Resource {
  SchemaMap schema;
  CrudFunc create;
  CrudFunc read;
  CrudFunc update;  // empty: every change forces replacement of the object
  CrudFunc del;
  ImportFunc importer;  // empty: the type cannot be imported
  int schema_version = 0;
  // Default time limits of the operations that wait ("create", "update", "delete"). When set,
  // the type gets an optional `timeouts` block in which the user may override each one.
  std::map<std::string, std::chrono::milliseconds> timeouts;
  // Rules across attributes, checked at validate time on the written object (the configuration,
  // or one element of this nested block) with null for what is left out; run only when every
  // value in the object is known. Errors point at the object.
  ObjectValidateFunc validate;
  // Runs `validate` also when some values are not known yet (they arrive as unknown values, and
  // a rule on a value not known must let it pass), so that rules on the known values hold at
  // plan time even where other attributes wait for other objects.
  bool validate_unknown = false;
  // Rules across attributes that planning checks on the planned object (which it may complete),
  // given the prior state (null on create) and the configuration; every error is reported, each
  // with the attribute path it carries (plugin::AtAttribute).
  std::function<std::vector<Error>(const Value& prior, const Value& config, Value* planned)>
      plan_hook;
  // The type's identity (plugin/identity.h); null when it declares none.
  std::shared_ptr<ResourceIdentity> identity{};
  // The configuration a user would write for an object, from its state; empty: the generator
  // derived from the schema (plugin/generate_config.h).
  std::function<Result<Value>(const Value& state)> generate_config{};
};

// The importer that keeps the user's import identifier as the resource identifier.
ImportResult ImportStatePassthrough(const Context* ctx, std::shared_ptr<ResourceData> d,
                                    const Meta& meta);

// Turns the provider configuration into the provider value.
struct [[nodiscard]] ConfigureResult {
  Meta meta;
  Error err;

  ConfigureResult() = default;
  ConfigureResult(Error e) : err(std::move(e)) {}  // NOLINT: an error converts implicitly
  ConfigureResult(Meta m, Error e = {}) : meta(std::move(m)), err(std::move(e)) {}
};
using ConfigureFunc = std::function<ConfigureResult(ResourceData& d)>;

// The provider definition.
struct Provider {
  SchemaMap schema;
  std::map<std::string, std::shared_ptr<Resource>> resources;
  std::map<std::string, std::shared_ptr<Resource>> data_sources;
  ConfigureFunc configure;
  // Provider functions by name (plugin/function.h); they run without configuration.
  std::map<std::string, std::shared_ptr<Function>> functions{};
  // Ephemeral resource types by name (plugin/ephemeral.h).
  std::map<std::string, std::shared_ptr<EphemeralResource>> ephemeral_resources{};
  // List resources, keyed by the managed type they list, which needs an identity
  // (plugin/list_resource.h).
  std::map<std::string, std::shared_ptr<ListResourceType>> list_resources{};
};

// Values that mean the same when `canonical` gives them one text (e.g. the service's form).
SameFunc SameBy(StateFunc canonical);

// What is wrong with the declarations of `m` (nested ones included), one text per fault: a
// normaliser on an attribute the user can write (that value must be planned as written).
std::vector<std::string> SchemaFaults(const SchemaMap& m);

// An environment default: the variable's value when non-empty, else the fallback.
DefaultFunc EnvDefaultFunc(std::string name, Value fallback);

}  // namespace plugin
