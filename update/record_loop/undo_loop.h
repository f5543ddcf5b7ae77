// The undo of an update: records are put back from a backup of the user file where the undo
// rule allows it, and every record put back or left alone is listed.
#pragma once

#include "state/program_state.h"

namespace zonefix {

// Opens UserFilePath, refuses it when its record length differs from the backup's
// (UndoSource), backs it up, then for every record puts back the phones the undo rule allows,
// showing and counting as the update does ("Records Fixed": records put back), and lists
// each record put back or left alone on standard error and in the report.
void UndoAllRecords(ProgramState& state);

}  // namespace zonefix
