// The update's record loop: every live user record is shown, counted and, where a phone
// belongs to a moved exchange, patched and written back in place.
#pragma once

#include "dos/dos_machine.h"
#include "record/split_plan.h"
#include "state/program_state.h"
#include "update/report/report.h"
#include "update/user_file/undo_backup.h"

namespace zonefix {

// Opens UserFilePath, handles records 1, 2, ... until a short read by RewriteRecord's rule
// (the backup made just before the first write), and commits and closes the file. A pending stop
// signal between two records ends the program with exit status 128 + N. Each record rewritten
// is listed in `report`, when there is one. The phones move by `plan`, the plan in force,
// under its rule, and the backup records it. With `stopped_run`, the backup that holds the file
// as it was before an earlier run of this update that stopped part-way, a record that run's
// cut-off write left torn (the undo rule's torn write) is written as the update makes it,
// counted in TornWritesFinished and listed ("finished: torn write"); without one, a phone whose
// area code is a byte-mix of the two codes before a moved exchange is counted in MaybeTorn,
// listed ("maybe torn") and left alone. Both lists go to standard error and `report`.
void UpdateAllRecords(ProgramState& state, dos::DosMachine& dos, const SplitPlan& plan,
                      UpdateReport* report = nullptr, const UndoBackup* stopped_run = nullptr);

}  // namespace zonefix
