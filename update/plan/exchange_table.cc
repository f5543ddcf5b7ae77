#include "update/plan/exchange_table.h"

namespace zonefix {

const SplitPlan& PlanInForce(const RunOptions& options) {
  return options.plan ? *options.plan : BuiltInPlan();
}

void BuildExchangeTable(ProgramState& state) {
  const SplitPlan& plan = PlanInForce(state.options);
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

SplitPlan PlanWithRule(const RunOptions& options) {
  SplitPlan plan = PlanInForce(options);
  plan.rule = RuleInForce(options);
  return plan;
}

FormMove FormMoveOf(const ProgramState& state) {
  return FormMove(PhoneMoveOf(state), RuleInForce(state.options));
}

}  // namespace zonefix
