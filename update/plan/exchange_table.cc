#include "update/plan/exchange_table.h"

namespace zonefix {

const SplitPlan& PlanInForce(const std::optional<SplitPlan>& plan_file) {
  return plan_file ? *plan_file : BuiltInPlan();
}

void BuildExchangeTable(ProgramState& state, const SplitPlan& plan) {
  state.OldAreaCode = plan.old_area_code;
  state.NewAreaCode = plan.new_area_code;
  state.ExchangeCount = static_cast<int16_t>(plan.moved.count());
  for (int e = 0; e < kExchangeSlots; ++e) {
    if (plan.moved.test(static_cast<std::size_t>(e))) state.MovedExchange[e] = TRUE;
  }
}

PhoneMove PhoneMoveOf(const ProgramState& state) {
  return PhoneMove(state.OldAreaCode, state.NewAreaCode, state.MovedExchange);
}

MoveRule RuleInForce(const RunOptions& options) {
  return options.any_form ? MoveRule::kAnyForm : MoveRule::kPositional;
}

SplitPlan PlanWithRule(const SplitPlan& plan, const RunOptions& options) {
  SplitPlan with_rule = plan;
  with_rule.rule = RuleInForce(options);
  return with_rule;
}

SplitPlan PlanOfExchangeTable(const ProgramState& state) {
  SplitPlan plan;
  plan.old_area_code = state.OldAreaCode;
  plan.new_area_code = state.NewAreaCode;
  for (int e = 0; e < kExchangeSlots; ++e) {
    if (state.MovedExchange[e] == TRUE) plan.moved.set(static_cast<std::size_t>(e));
  }
  plan.rule = RuleInForce(state.options);
  return plan;
}

FormMove FormMoveOf(const ProgramState& state) {
  return FormMove(PhoneMoveOf(state), RuleInForce(state.options));
}

}  // namespace zonefix
