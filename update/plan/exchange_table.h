// The facts of the update in ProgramState: the old and new area codes and the moved
// exchanges of the plan in force, built in or taken from the plan file given on the command
// line.
#pragma once

#include "record/phone_form.h"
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

// The rule in force: any-form when `options` say so (--any-form, the rule line of the plan
// file or, for an undo, of the backup's plan), else positional.
MoveRule RuleInForce(const RunOptions& options);

// The plan in force with the rule in force, as a plan file writes it.
SplitPlan PlanWithRule(const RunOptions& options);

// PhoneMoveOf under RuleInForce.
FormMove FormMoveOf(const ProgramState& state);

}  // namespace zonefix
