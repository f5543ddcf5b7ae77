// The program from its first step to Shutdown: title, configuration lookup, confirmation,
// the update of every user record and the closing message.
#pragma once

#include "dos/dos_machine.h"
#include "state/program_state.h"
#include "update/run/run_objects.h"

namespace zonefix {

// Runs the whole program on `state.host` and the DOS machine `dos` with the plan, backup and
// report of `run` and returns the exit status: every road, the faults and stop signals
// included, ends through Shutdown (see errors/run_to_end.h).
int RunZonefix(ProgramState& state, dos::DosMachine& dos, const RunObjects& run);

// The run itself, from clearing the screen on; it ends the run (RunEnded) and does not
// return.
[[noreturn]] void RunSequence(ProgramState& state, dos::DosMachine& dos, const RunObjects& run);

}  // namespace zonefix
