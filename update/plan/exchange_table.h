// The facts of the update in ProgramState: the old and new area codes and the moved
// exchanges of the plan in force, built in or taken from the plan file given on the command
// line.
#pragma once

#include "record/phone_move.h"
#include "record/split_plan.h"
#include "state/program_state.h"

namespace zonefix {

// The plan the options name, or the built-in one when they name none.
const SplitPlan& PlanInForce(const RunOptions& options);

// Sets OldAreaCode, NewAreaCode and ExchangeCount to those of the plan in force ("714",
// "909" and 210 for the built-in one) and marks each of its exchanges TRUE in MovedExchange.
void BuildExchangeTable(ProgramState& state);

// The move of a phone by OldAreaCode, NewAreaCode and MovedExchange.
PhoneMove PhoneMoveOf(const ProgramState& state);

}  // namespace zonefix
