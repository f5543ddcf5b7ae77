// The update's record loop: every live user record is shown, counted and, where a phone
// belongs to a moved exchange, patched and written back in place.
#pragma once

#include "state/program_state.h"

namespace zonefix {

// Opens UserFilePath, backs it up, handles records 1, 2, ... until a short read by
// RewriteRecord's rule, and commits and closes the file. A pending stop signal between two
// records ends the program with exit status 128 + N.
void UpdateAllRecords(ProgramState& state);

}  // namespace zonefix
