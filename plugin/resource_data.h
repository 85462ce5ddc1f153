#pragma once
// The resource data handle: what an operation reads and writes.

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "base/error.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace plugin {

using base::Error;
using base::ErrorDetail;
using base::Result;

// Reads see, in order: values set in this operation, the planned (or
// configured) values, the stored state. Unset attributes read as their kind's
// zero value ("", 0, 0.0, false, empty list/set/map). Sets read as lists in
// set-to-list order; nested blocks as lists of maps holding every attribute of
// the block. Keys may address a map entry ("advanced_configuration.oplog_size_mb")
// or a list element ("replication_specs.0.num_shards"). Write-only attributes read from the
// configuration alone (given by SetConfig in create and update) and are never stored.
class ResourceData {
 public:
  // `schema` must outlive the handle. `state` and `planned` are object values
  // (or null); `planned` null means reads come from `state`.
  ResourceData(const SchemaMap* schema, Value state, Value planned);

  // The current value, or the kind's zero value.
  Value Get(const std::string& key) const;
  // (value, set and known and not the zero value).
  std::pair<Value, bool> GetOk(const std::string& key) const;
  // (value, set and known, zero allowed).
  std::pair<Value, bool> GetOkExists(const std::string& key) const;
  // The value of a top-level attribute as written, planned or stored, with null (not written)
  // and unknown (known only after apply) kept apart from the zero value; write-only attributes
  // from the configuration. Sets and nested values in their wire form.
  Value Written(const std::string& name) const;
  // Records a new value; null clears the attribute. Fails when the value does not fit the kind
  // or the attribute is write-only.
  Error Set(const std::string& key, const Value& v);

  // Framework use: the written configuration, where write-only attributes are read from.
  void SetConfig(Value config) { config_ = std::move(config); }

  // The resource identifier; "" when there is none yet.
  const std::string& Id() const { return id_; }
  // Sets the resource identifier.
  void SetId(std::string id) { id_ = std::move(id); }

  // True when the planned value differs from the stored state; never for a write-only attribute,
  // nor for a top-level value that means the same as the stored one (another spelling of it).
  bool HasChange(const std::string& key) const;
  // The time limit of an operation ("create", "update", "delete"): the user's `timeouts` value,
  // else the type's default, else 20 minutes.
  std::chrono::milliseconds Timeout(const std::string& which) const;

  // Framework use: the object value after the operation (sets applied, id
  // included), or null when the identifier is empty.
  Value State() const;
  // Framework use: the object value after the operation, even without an identifier.
  Value Object() const;
  // Framework use: after a failed operation, the stored state with only what the operation
  // wrote (values Set, the identifier) applied, never planned values; null without identifier.
  Value Learnt() const;
  const SchemaMap& schema() const { return *schema_; }

 private:
  const SchemaMap* schema_;
  Value state_;
  Value planned_;
  Value config_;  // null outside create and update
  ValueMap set_;  // top-level attribute -> wire value written in this operation
  std::string id_;

  // The wire value of a top-level attribute: written, else planned, else stored.
  Value Raw(const std::string& name) const;
  // Resolves a dotted key against one source; `found` tells whether it was set and known.
  Value Resolve(const std::string& key, int source, bool* set_known) const;
};

}  // namespace plugin
