// The guard around ALLUSERS.DAT during a run: no other process may hold it, and a verified
// backup comes just before the first write.
// A host without a guard runs unguarded.
#pragma once

#include <memory>
#include <string>

#include "dos/dos_machine.h"
#include "record/split_plan.h"
#include "state/program_state.h"
#include "update/user_file/undo_backup.h"

namespace zonefix {

// The last part of UserFilePath, "ALLUSERS.DAT", as messages name the file.
std::string UserFileName(const ProgramState& state);

// When the in-use check is made: before the prompt, or again once the operator has answered,
// just before the file is opened and locked for the first write.
enum class InUseCheck { kBeforePrompt, kAfterAnswer };

// Refuses the run, nothing written, when another process has UserFilePath open or locked:
// the refusal on the screen and each holder on standard error. --force goes on past a
// process that has the file open (saying so), never past a lock unless the run writes
// nothing. Where the host cannot tell, the check after the answer of a run that goes on to
// write says so and goes on.
void RefuseIfUserFileInUse(ProgramState& state, dos::DosMachine& dos, InUseCheck when);

// Refuses the run, nothing written, when UserFilePath is a device, pipe or socket, or (not in
// a dry run) when it cannot be written or has no write permission set, naming on standard
// error its DOS and host paths and the host's reason. --force goes past a missing permission
// that this process may write past, never past a file that does not open for writing (a
// read-only file system among them). A dry run says how a real run would end and goes on.
void RefuseIfUserFileUnusable(ProgramState& state, dos::DosMachine& dos);

// Refuses the run, nothing written, when the directory the backup goes to (--backup-dir, or
// the user file's own) cannot take it: not writable, or without room for a copy of the file.
// Standard error says why and that --backup-dir can put the backup elsewhere. Only a run that
// is to make a backup is checked; a dry run says how a real run would end and goes on.
void RefuseIfBackupCannotBeMade(ProgramState& state, dos::DosMachine& dos);

// The checks of the user file before the prompt: RefuseIfUserFileUnusable,
// RefuseIfUserFileInUse, then RefuseIfBackupCannotBeMade.
void CheckUserFileBeforePrompt(ProgramState& state, dos::DosMachine& dos);

// Ends the run with nothing written because UserFilePath is in use, naming on standard error
// whoever the guard finds holding it. Does not return.
[[noreturn]] void RefuseUserFileInUse(ProgramState& state, dos::DosMachine& dos);

// The host folder where this run makes its backup: --backup-dir, or the folder of the file.
std::string BackupFolder(ProgramState& state, dos::DosMachine& dos);

// Looks, before the prompt, for the newest backup in BackupFolder made for a run of this kind
// (update or undo) that stopped part-way, and keeps it in StoppedRunBackup and the backup
// that holds the file as it was before the first of those runs in FirstBackupPath. For an
// update whose plan in force, `plan`, is the one that first backup was made under, gives that
// backup opened, for the records its run left torn; nullptr otherwise.
std::unique_ptr<UndoBackup> FindStoppedRun(ProgramState& state, dos::DosMachine& dos,
                                           const SplitPlan& plan);

// Readies the backup that comes before the first write: BackupDue becomes TRUE unless the run
// makes none (a dry run, a host without a guard, or --no-backup, which says so). The
// temporary files an earlier run cut off while making a backup left in BackupFolder are
// removed (a dry run names them).
void PrepareBackup(ProgramState& state, dos::DosMachine& dos);

// When BackupDue is TRUE, clears it and copies the user file, which nothing has written yet,
// to a new backup named for what it is made before, showing progress for a large file, and
// writes beside it `plan`, the plan in force, and the backup's facts (BackupPlanPath: what it
// was made before, the file it is of, the backup it follows, the run begun). The plan goes into
// place first, then the backup, each whole and flushed with its directory. Keeps the backup's
// host path in BackupPath. A backup or plan file that fails ends the run with nothing written
// and neither file left behind; a stop signal during the copy ends it between two blocks,
// removes the copy, says so on the screen and ends the run (StopSignalled).
void BackUpUserFile(ProgramState& state, dos::DosMachine& dos, const SplitPlan& plan);

// Once every record is written and the file flushed, marks the plan file of this run's backup,
// or of the stopped run's when this run made none, as of a run that went to its end. A mark
// that fails is said on standard error; the records stand.
void MarkRunFinished(ProgramState& state, dos::DosMachine& dos);

}  // namespace zonefix
