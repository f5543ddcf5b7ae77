// The guard around ALLUSERS.DAT during a run: no other process may hold it, and a verified
// backup comes just before the first write.
// A host without a guard runs unguarded.
#pragma once

#include <string>

#include "dos/dos_machine.h"
#include "record/split_plan.h"
#include "state/program_state.h"

namespace zonefix {

// The last part of UserFilePath, "ALLUSERS.DAT", as messages name the file.
std::string UserFileName(const ProgramState& state);

// Refuses the run, nothing written, when another process has UserFilePath open or locked:
// the refusal on the screen and each holder on standard error. --force goes on past a
// process that has the file open (saying so), never past a lock unless the run writes
// nothing. Where the host cannot tell, says so once and goes on.
void RefuseIfUserFileInUse(ProgramState& state, dos::DosMachine& dos);

// Refuses the run, nothing written, when UserFilePath is a device, pipe or socket, or (not in
// a dry run) when it cannot be written or has no write permission set, naming on standard
// error its DOS and host paths and the host's reason. --force goes past a missing permission
// that this process may write past, never past a file that does not open for writing (a
// read-only file system among them). A dry run says how a real run would end and goes on.
void RefuseIfUserFileUnusable(ProgramState& state, dos::DosMachine& dos);

// The checks of the user file before the prompt: RefuseIfUserFileUnusable, then
// RefuseIfUserFileInUse.
void CheckUserFileBeforePrompt(ProgramState& state, dos::DosMachine& dos);

// Ends the run with nothing written because UserFilePath is in use, naming on standard error
// whoever the guard finds holding it. Does not return.
[[noreturn]] void RefuseUserFileInUse(ProgramState& state, dos::DosMachine& dos);

// The host path of the file beside backup `backup_path` that holds the plan it was made
// under: "<backup_path>.plan".
std::string BackupPlanPath(const std::string& backup_path);

// Readies the backup that comes before the first write: BackupDue becomes TRUE unless the run
// makes none (a dry run, a host without a guard, or --no-backup, which says so).
void PrepareBackup(ProgramState& state);

// When BackupDue is TRUE, clears it and copies the user file, which nothing has written yet,
// to a new backup, showing progress for a large file, writes `plan`, the plan in force, beside
// it (BackupPlanPath, never overwriting, kept like the user file and flushed to disk with its
// directory) and keeps the backup's host path in BackupPath. A backup or plan file that fails
// ends the run with nothing written and neither file left behind.
void BackUpUserFile(ProgramState& state, dos::DosMachine& dos, const SplitPlan& plan);

}  // namespace zonefix
