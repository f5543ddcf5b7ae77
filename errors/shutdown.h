// The service-error report and the orderly end of the program.
#pragma once

#include "state/program_state.h"

namespace zonefix {

// Shows "ECode error:" with ServiceError and ServiceElement on row 22 and ends the program
// with exit status 2. Does not return.
[[noreturn]] void ReportServiceError(ProgramState& state);

// Closes the open board file, parks the cursor at the start of row 24 in plain colours and
// ends the program with the ExitStatus already set. Does not return.
[[noreturn]] void Shutdown(ProgramState& state);

}  // namespace zonefix
