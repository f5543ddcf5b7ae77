// The one handler of run-time faults: it reports the fault, waits up to 15 seconds and ends
// the program.
#pragma once

#include <cstdint>

#include "state/program_state.h"

namespace zonefix {

// Reports fault `fault` on rows 20-23 with two tones and ends the run with exit status 3
// (RunEnded). A further fault or a stop signal while reporting unwinds to RunToEnd, which
// goes straight to Shutdown. Does not return.
[[noreturn]] void ErrorTrap(ProgramState& state, int16_t fault);

// The report of a general fault (FaultNumber at most 69): the number, a request to write it
// down and the termination notice, then a 15-second pause; the run then ends. Does not
// return.
[[noreturn]] void ShowTraceback(ProgramState& state);

// The report of a disk fault (FaultNumber 70 and above): its instruction on row 22 and, for
// 70-72, the termination notice in plain colours and a 15-second pause. Does not return.
[[noreturn]] void ShowDiskFault(ProgramState& state);

}  // namespace zonefix
