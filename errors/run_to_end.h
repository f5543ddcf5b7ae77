// The outermost run function's one catch ladder (RunToEnd), which ends every run after
// main's checks and shuts the program down. Every way out, its lines and its exit status are
// the rows of errors/run_end.h; the manual's EXIT STATUS section lists the statuses for the
// operator.
#pragma once

#include <functional>

#include "errors/run_end.h"
#include "state/program_state.h"

namespace zonefix {

namespace dos {
class DosMachine;
}  // namespace dos

// The outermost run function's ladder: runs `run` on `state`, then ends the program through
// Shutdown (closing the open board file through `dos`, if any) and returns the exit status.
// A run ends by RunEnded or by returning, with the status it set; a stop signal ends it with
// 128 + the signal; any other exception goes to ErrorTrap, and one while ErrorTrap reports
// goes straight to Shutdown.
int RunToEnd(ProgramState& state, dos::DosMachine* dos,
             const std::function<void(ProgramState&)>& run);

}  // namespace zonefix
