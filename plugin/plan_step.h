#pragma once
// Declared plan steps: what planning does with one attribute's value, named and in the order
// written beside the attribute, instead of flags read by an implicit policy.
//
//   {.type = Kind::String, .required = true, .description = "..."},
//   {RequiresReplace("the service cannot rename a cluster")}
//
// ApplyPlanSteps sets the descriptor fields that planning reads and records the steps' names in
// `Schema::plan_steps`, so reference pages and tests see what each attribute declares.

#include <string>
#include <vector>

#include "plugin/schema.h"
#include "plugin/value.h"

namespace plugin {

// One plan step of an attribute.
struct PlanStep {
  enum class Op { kRequiresReplace, kUseStateForUnknown, kKeepStateSpelling, kDefault };
  Op op = Op::kUseStateForUnknown;
  std::string reason{};                       // kRequiresReplace: why the service cannot change it
  std::vector<std::string> unless_changed{};  // kUseStateForUnknown: attributes that recompute it
  SameFunc same{};                            // kKeepStateSpelling: values that mean the same
  Value value{};                              // kDefault: the value planned when none is written
  DefaultFunc value_func{};                   // kDefault: the value read at plan time
};

// A change of the written value replaces the object; `reason` says why (shown in the debug log).
PlanStep RequiresReplace(std::string reason);
// A computed value keeps the state's value in an update (it stays known) unless one of
// `unless_changed` of the same object changes ("*": any change), which makes it unknown.
PlanStep UseStateForUnknown(std::vector<std::string> unless_changed = {});
// A written value that means the same as the state's (another spelling) keeps the state's
// spelling and is no change to the service.
PlanStep KeepStateSpelling(SameFunc same);
// The value planned when none is written.
PlanStep Default(Value v);
// The value planned when none is written, read at plan time (an environment default).
PlanStep DefaultFrom(DefaultFunc f);

// Applies the steps to `s` in order and records their names.
void ApplyPlanSteps(Schema& s, const std::vector<PlanStep>& steps);

// The reason a change of `s` replaces the object: the declared one, else a generic text.
std::string ReplaceReason(const Schema& s);

}  // namespace plugin
