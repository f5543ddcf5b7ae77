/*
 * Copies the facts of a plan into ProgramState and builds the phone and form moves from them, so
 * BuildExchangeTable has to run before PhoneMoveOf or FormMoveOf.
 */
#include "update/plan/exchange_table.h"

namespace zonefix {

void BuildExchangeTable(ProgramState& state, const SplitPlan& plan) {
  state.OldAreaCode = plan.old_area_code;
  state.NewAreaCode = plan.new_area_code;
  state.ExchangeCount = static_cast<int16_t>(plan.moved.count());
  for (int e = 0; e < kExchangeSlots; ++e) {
    // Marks are only set here: a slot outside the plan keeps the value it had.
    if (plan.moved.test(static_cast<std::size_t>(e))) state.MovedExchange[e] = TRUE;
  }
}

PhoneMove PhoneMoveOf(const ProgramState& state) {
  return PhoneMove(state.OldAreaCode, state.NewAreaCode, state.MovedExchange);
}

FormMove FormMoveOf(const ProgramState& state, MoveRule rule) {
  return FormMove(PhoneMoveOf(state), rule);
}

}  // namespace zonefix
