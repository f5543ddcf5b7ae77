// The undo of an update: records are put back from a backup of the user file where the undo
// rule allows it, and every record put back or left alone is listed.
#pragma once

#include "dos/dos_machine.h"
#include "record/split_plan.h"
#include "state/program_state.h"
#include "update/report/report.h"
#include "update/user_file/undo_backup.h"

namespace zonefix {

// Opens UserFilePath, refuses it when its record length differs from that of `backup`, then
// for every record puts back the phones the undo rule allows (the backup of this run made
// just before the first write), showing and counting as the update does ("Records Fixed":
// records put back), and lists each record put back, mended or left alone on standard error
// and in `report`, if any. A backup that holds the file as it is now is refused at the end,
// nothing written: there is nothing to put back.
// The phones are judged by `plan`, the plan in force, under its rule (the backup's).
void UndoAllRecords(ProgramState& state, dos::DosMachine& dos, const SplitPlan& plan,
                    const UndoBackup& backup, UpdateReport* report = nullptr);

}  // namespace zonefix
