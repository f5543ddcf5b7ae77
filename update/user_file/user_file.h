// Access to the user data file ALLUSERS.DAT: open it, learn its record length from the
// header, address its records and read them one at a time.
#pragma once

#include "dos/dos_machine.h"
#include "record/user_record.h"
#include "state/program_state.h"

namespace zonefix {

// Opens UserFilePath for reading and writing (for reading only in a dry run) and takes
// RecordLength from its header, with RecordBuffer blank. A file whose record length or record
// count the update cannot handle is refused on the screen and ends the program with nothing
// written; so is a file another process holds locked, as in use.
void OpenUserFile(ProgramState& state, dos::DosMachine& dos);

// FilePosition = RecordNumber (unsigned) x RecordLength; rewinds the file at position 0.
void SetRecordPosition(ProgramState& state, dos::DosMachine& dos);

// Reads record RecordNumber into RecordBuffer: EndOfFile when it came back short, otherwise
// SkipRecord when its leading value is not 0.
void ReadRecord(ProgramState& state, dos::DosMachine& dos);

}  // namespace zonefix
