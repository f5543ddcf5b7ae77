// Writing a record back at its place in the user file, mending a write that comes back torn.
#pragma once

#include <cstdint>
#include <span>

#include "dos/dos_machine.h"
#include "record/split_plan.h"
#include "state/program_state.h"

namespace zonefix {

// Writes the whole of RecordBuffer at record RecordNumber's place, after the backup when it
// is still due (BackUpUserFile, with `plan` beside it), which may end the run with nothing
// written; a stop signal pending once the backup is made ends the run before the write
// (StopSignalled). A write that comes
// back short may have stopped inside the record, whatever error follows: `as_read` (the record's
// first bytes as they were read) is put back into RecordBuffer and written over what reached
// the file, and the run ends with the write's error. When that cannot be done the record is
// damaged: the screen and standard error name it.
void WriteRecordBack(ProgramState& state, dos::DosMachine& dos, const SplitPlan& plan,
                     std::span<const uint8_t> as_read);

}  // namespace zonefix
