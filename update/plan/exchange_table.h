// The facts of the update in ProgramState: the old and new area codes and the moved
// exchanges of the plan in force, built in or taken from the plan file given on the command
// line.
#pragma once

#include <optional>

#include "record/phone_form.h"
#include "record/phone_move.h"
#include "record/split_plan.h"
#include "state/program_state.h"

namespace zonefix {

// The plan read from the plan file, or the built-in one when there is none.
const SplitPlan& PlanInForce(const std::optional<SplitPlan>& plan_file);

// Sets OldAreaCode, NewAreaCode and ExchangeCount to those of `plan`, the plan in force ("714",
// "909" and 210 for the built-in one), and marks each of its exchanges TRUE in MovedExchange.
void BuildExchangeTable(ProgramState& state, const SplitPlan& plan = BuiltInPlan());

// The move of a phone by OldAreaCode, NewAreaCode and MovedExchange.
PhoneMove PhoneMoveOf(const ProgramState& state);

// The rule in force: any-form when `options` say so (--any-form, the rule line of the plan
// file or, for an undo, of the backup's plan), else positional.
MoveRule RuleInForce(const RunOptions& options);

// `plan` with the rule in force, as a plan file writes it.
SplitPlan PlanWithRule(const SplitPlan& plan, const RunOptions& options);

// The plan in force as the exchange table holds it (OldAreaCode, NewAreaCode, MovedExchange),
// with the rule in force: after BuildExchangeTable, PlanWithRule of the plan it was given.
SplitPlan PlanOfExchangeTable(const ProgramState& state);

// PhoneMoveOf under RuleInForce.
FormMove FormMoveOf(const ProgramState& state);

}  // namespace zonefix
