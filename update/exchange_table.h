// The fixed facts of the update: the old and new area codes and the moved exchanges.
#pragma once

#include "state/program_state.h"

namespace zonefix {

// Sets OldAreaCode "714", NewAreaCode "909" and ExchangeCount 210, and marks each listed
// exchange TRUE in MovedExchange.
void BuildExchangeTable(ProgramState& state);

}  // namespace zonefix
