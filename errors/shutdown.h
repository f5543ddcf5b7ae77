// The service-error report and the orderly end of the program.
#pragma once

#include "state/program_state.h"

namespace zonefix {

namespace dos {
class DosMachine;
}  // namespace dos

// Shows "ECode error:" with ServiceError and ServiceElement on row 22 and ends the program
// with exit status 2. Does not return.
[[noreturn]] void ReportServiceError(ProgramState& state);

// The last step of every run, taken by RunToEnd: closes the open board file through `dos`
// (none without a machine) and parks the cursor at the start of row 24 in plain colours,
// the last screen left visible. ExitStatus stays as it was set.
void Shutdown(ProgramState& state, dos::DosMachine* dos);

}  // namespace zonefix
