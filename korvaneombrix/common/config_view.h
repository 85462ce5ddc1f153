#pragma once
// One view of written attributes for rules that run both at plan time (on the configuration,
// where some values are not known yet) and at create (on the planned values, all known).

#include <functional>
#include <string>
#include <vector>

#include "plugin/resource_data.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace korvaneombrix {

// What a rule sees of one attribute.
struct Seen {
  enum class State { kAbsent, kUnknown, kKnown };
  State state = State::kAbsent;
  plugin::Value value;  // the value when Known

  bool known() const { return state == State::kKnown; }
  // Known and not its kind's zero value ("", 0, false, empty): written, in the rules' sense.
  bool set() const;
  // Not written, or written as the zero value; an unknown value is not missing.
  bool missing() const { return state == State::kAbsent || (known() && !set()); }
  // The value as a message shows it: texts quoted, numbers and truth values as they are.
  std::string shown() const;
};

// The attributes of one object by name; dotted names reach into maps ("aws_kms.region").
using ConfigView = std::function<Seen(const std::string& name)>;

// The configuration object of `schema` with its declared defaults filled in.
ConfigView ViewConfig(const plugin::SchemaMap& schema, const plugin::Value& config);
// The values an operation reads; planned values not known are left out, as at create they are
// attributes nobody wrote.
ConfigView ViewData(const plugin::ResourceData& d);

// The validation result of rule messages.
plugin::ValidationResult AsValidation(const std::vector<std::string>& errors);
// "`a`", "`a` and `b`", "`a`, `b` and `c`".
std::string NameList(const std::vector<std::string>& names);

}  // namespace korvaneombrix
