// Declared plan steps turned into the descriptor fields planning reads.
#include "plugin/plan_step.h"

namespace plugin {
namespace {

constexpr const char kReplacePrefix[] = "requires_replace: ";

}  // namespace

PlanStep RequiresReplace(std::string reason) {
  return {.op = PlanStep::Op::kRequiresReplace, .reason = std::move(reason)};
}

PlanStep UseStateForUnknown(std::vector<std::string> unless_changed) {
  return {.op = PlanStep::Op::kUseStateForUnknown, .unless_changed = std::move(unless_changed)};
}

PlanStep KeepStateSpelling(SameFunc same) {
  return {.op = PlanStep::Op::kKeepStateSpelling, .same = std::move(same)};
}

PlanStep Default(Value v) { return {.op = PlanStep::Op::kDefault, .value = std::move(v)}; }

PlanStep DefaultFrom(DefaultFunc f) {
  return {.op = PlanStep::Op::kDefault, .value_func = std::move(f)};
}

void ApplyPlanSteps(Schema& s, const std::vector<PlanStep>& steps) {
  for (const PlanStep& step : steps) {
    switch (step.op) {
      case PlanStep::Op::kRequiresReplace:
        s.force_new = true;
        s.plan_steps.push_back(kReplacePrefix + step.reason);
        break;
      case PlanStep::Op::kUseStateForUnknown:
        s.changed_by = step.unless_changed;
        s.plan_steps.push_back("use_state_for_unknown");
        break;
      case PlanStep::Op::kKeepStateSpelling:
        s.same_func = step.same;
        s.plan_steps.push_back("keep_state_spelling");
        break;
      case PlanStep::Op::kDefault:
        if (step.value_func) {
          s.default_func = step.value_func;
        } else {
          s.default_value = step.value;
        }
        s.plan_steps.push_back("default");
        break;
    }
  }
}

std::string ReplaceReason(const Schema& s) {
  for (const std::string& step : s.plan_steps)
    if (step.rfind(kReplacePrefix, 0) == 0) return step.substr(sizeof kReplacePrefix - 1);
  return "the service cannot change it in place";
}

}  // namespace plugin
