// The facts of the update: the old and new area codes and the moved exchanges, built in or
// taken from the plan file given on the command line.
#pragma once

#include "state/program_state.h"

namespace zonefix {

// Sets OldAreaCode "714", NewAreaCode "909" and ExchangeCount 210, and marks each listed
// exchange TRUE in MovedExchange; with a plan in state.options.plan, its codes, its number
// of exchanges and its exchanges instead.
void BuildExchangeTable(ProgramState& state);

}  // namespace zonefix
