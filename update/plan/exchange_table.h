// The facts of the update in ProgramState: the old and new area codes and the moved
// exchanges of the plan in force, built in or taken from the plan file given on the command
// line.
#pragma once

#include "record/phone_form.h"
#include "record/phone_move.h"
#include "record/split_plan.h"
#include "state/program_state.h"

namespace zonefix {

// Sets OldAreaCode, NewAreaCode and ExchangeCount to those of `plan`, the plan in force ("714",
// "909" and 210 for the built-in one), and marks each of its exchanges TRUE in MovedExchange.
void BuildExchangeTable(ProgramState& state, const SplitPlan& plan = BuiltInPlan());

// The move of a phone by OldAreaCode, NewAreaCode and MovedExchange.
PhoneMove PhoneMoveOf(const ProgramState& state);

// PhoneMoveOf under `rule`, the rule in force.
FormMove FormMoveOf(const ProgramState& state, MoveRule rule);

}  // namespace zonefix
