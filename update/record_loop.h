// The record loop of the update: every live user record is shown, counted and, where a
// phone belongs to a moved exchange, patched and written back in place.
#pragma once

#include <cstdint>
#include <span>

#include "state/program_state.h"
#include "update/record_fields.h"

namespace zonefix {

// Opens UserFilePath, handles records 1, 2, ... until a short read, and closes the file.
// A pending stop signal between two records ends the program with exit status 128 + N.
void UpdateAllRecords(ProgramState& state);

// Writes the whole of RecordBuffer at record RecordNumber's place. A write that comes back
// torn is mended by writing `as_read` (the record as it was, RecordLength bytes) over it; the
// run then ends with the write's error, naming the record as damaged when it cannot be mended.
void WriteRecordOver(ProgramState& state, std::span<const uint8_t> as_read);

}  // namespace zonefix
