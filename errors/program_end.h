// How a run ends: the exit statuses, the exception that carries control from the end of a
// run to the outermost run function, and that function's one catch ladder (RunToEnd), which
// shuts the program down.
//
// Every way a run ends, and the status it gives:
//
//   way out                                             status               who ends it
//   --help, --version, --list-exchanges                  0 (1: stdout fails)  main
//   a wrong command line, a plan file unreadable or      2 kExitCommandLine   main
//     refused (before --list-exchanges answers), a
//     --dosbox-conf file that cannot be read or maps no drive,
//     --undo of a backup made under another plan than the one
//     in force, or whose BACKUP.plan is unreadable or refused
//   working directory on no drive, report file there or  1                    main
//     not creatable, terminal smaller than 80 x 24, the
//     backup named by --undo unreadable or no user file
//   the host cannot be set up (an exception in main)     3                    main
//   the update, the undo or the dry run ran to its end   0 kExitUpdated       EndRun
//   cancel or end of input at the prompt, no             1 kExitNothingDone   EndRun
//     RODEDEZU.DAT, no ALLUSERS.DAT, the file refused
//   ALLUSERS.DAT in use: open or locked by another       1 kExitNothingDone   EndRun
//     process (before the prompt), or its lock refused
//     at the open
//   the backup before the first write failed             1 kExitNothingDone   EndRun
//   --undo: the file's record length is not the          1 kExitNothingDone   EndRun
//     backup's
//   a DOS service failed ("ECode error:"), the commit    4 kExitServiceError  EndRun
//     (flush to disk) before the closing message too
//   any other exception from the run: ErrorTrap reports  3 kExitFault         RunToEnd
//     it; a further fault while it reports ends at once
//   a stop signal, during the run or the report          128 + signal         RunToEnd
//
// Everything after main's checks ends in RunToEnd: a way out throws RunEnded, which only
// RunToEnd catches; it then ends the program through Shutdown and returns
// ProgramState::ExitStatus. Once the screen has ended, main
// writes the run's summary line (update/command_line/run_summary.h) for each of the run's ways out,
// and the hint when the board was not found on an unmapped drive C.
#pragma once

#include <functional>

#include "errors/run_end.h"
#include "state/program_state.h"

namespace zonefix {

namespace dos {
class DosMachine;
}  // namespace dos

// Exit statuses of the program.
inline constexpr int kExitUpdated = 0;       // the update ran to its end
inline constexpr int kExitNothingDone = 1;   // nothing was written: cancel, missing or refused file
inline constexpr int kExitCommandLine = 2;   // a wrong command line or a refused option file
inline constexpr int kExitServiceError = 4;  // a DOS service failed ("ECode error:")
inline constexpr int kExitFault = 3;         // a run-time fault was reported by ErrorTrap
inline constexpr int kExitSignalBase = 128;  // plus the number of the stop signal

// Thrown once a run has ended, with EndReason and ExitStatus set; only RunToEnd catches it,
// and it then shuts the program down.
struct RunEnded {};

// Ends the run as `end` (kept in EndReason) with that way's exit status. Does not return.
[[noreturn]] void EndRun(ProgramState& state, RunEnd end);

// The outermost run function's ladder: runs `run` on `state`, then ends the program through
// Shutdown (closing the open board file through `dos`, if any) and returns the exit status.
// A run ends by RunEnded or by returning, with the status it set; a stop signal ends it with
// 128 + the signal; any other exception goes to ErrorTrap, and one while ErrorTrap reports
// goes straight to Shutdown.
int RunToEnd(ProgramState& state, dos::DosMachine* dos,
             const std::function<void(ProgramState&)>& run);

}  // namespace zonefix
