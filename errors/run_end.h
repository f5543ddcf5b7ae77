// The one table of how a run ends: for every way out, the line it leaves on the screen, the
// summary line written once the screen is gone and the exit status; and the way a routine
// ends the run (EndRun), which unwinds to RunToEnd (errors/run_to_end.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "state/program_state.h"

namespace zonefix {

// Exit statuses of the program.
inline constexpr int kExitUpdated = 0;       // the update ran to its end
inline constexpr int kExitNothingDone = 1;   // nothing was written: cancel, missing or refused file
inline constexpr int kExitCommandLine = 2;   // a wrong command line or a refused option file
inline constexpr int kExitFault = 3;         // a run-time fault was reported by ErrorTrap
inline constexpr int kExitServiceError = 4;  // a DOS service failed ("ECode error:")
inline constexpr int kExitSignalBase = 128;  // plus the number of the stop signal

// Thrown once a run has ended, with EndReason and ExitStatus set; only RunToEnd catches it,
// and it then shuts the program down.
struct RunEnded {};

// Every way a run ends. The numbers are kept in ProgramState::EndReason.
enum class RunEnd : int16_t {
  kRunning = 0,         // not ended yet
  kUpdated,             // the update ran to its end
  kRestored,            // the undo ran to its end
  kDryRun,              // the dry run ran to its end
  kCancelled,           // N or Escape at the prompt
  kInputEnded,          // the input ended at the prompt
  kConfigMissing,       // no RODEDEZU.DAT
  kUserFileMissing,     // no ALLUSERS.DAT
  kNotDiskFile,         // ALLUSERS.DAT is a device, pipe or socket
  kNoRecordLength,      // its header gives a record length of 0
  kRecordsTooShort,     // its records are too short for the fields
  kRecordsTooLong,      // its records are longer than a record can be
  kTooManyRecords,      // it holds more records than can be counted
  kReadOnly,            // it cannot be written: a read-only file or file system
  kCannotWrite,         // it cannot be written for another reason (rights, a flag)
  kInUse,               // another process has it open or locked
  kBackupFailed,        // the backup before the first write failed
  kNoBackupPossible,    // the backup's directory cannot take it (found before the prompt)
  kBackupRecordLength,  // --undo: its record length is not the backup's
  kNothingToPutBack,    // --undo: the backup holds the file as it is now
  kServiceError,        // a DOS service failed ("ECode error:")
  kFault,               // a run-time fault, reported by ErrorTrap
  kStopped,             // a stop signal
  // Refused before the screen: one line on standard error, which is its summary.
  kPlanRefused,        // --plan's file unreadable or refused
  kDosboxConfRefused,  // --dosbox-conf's file unreadable or mapping no drive
  kConfigsDisagree,    // the emulator's own configs map the working directory differently
  kOffDrives,          // the working directory on no mapped drive
  kBackupDirRefused,   // --backup-dir missing, not a directory or not writable
  kUndoRefused,        // --undo's backup unreadable
  kUndoPlanRefused,    // --undo's backup made under another plan
  kReportRefused,      // --report's file there already or not creatable
  kImageRefused,       // a drive's disk image holds no usable FAT volume
  kBoardDirRefused,    // --board-dir names no directory, or the image's board is not one
  kTerminalRefused,    // the terminal too small or unusable
};

// One way a run ends. In the lines, {file} stands for ALLUSERS.DAT, {path} for its DOS path,
// {n} for a number the refusal names, {code} and {element} for ServiceError and
// ServiceElement as the screen shows numbers, {error} for ServiceError, {fault} for
// FaultNumber, {signal} for the stop signal, {counts} for the records read and rewritten and
// {line} for the refusal's own line, {looked} for where a board file not found was looked
// for (" at /srv/c/WC30/DATA/ALLUSERS.DAT"; empty when not known).
struct RunEndRow {
  RunEnd end;
  const char* reason;   // its name for scripts, as --summary=json gives it: "cancelled"
  int status;           // the exit status; for kStopped, 128 to which the signal is added
  const char* screen;   // the line left on the screen; empty when the way shows none
  const char* summary;  // the summary line after "zonefix: "
};

// The values put in place of a row's braces; those a line does not use may stay empty.
struct RunEndValues {
  std::string file;
  std::string path;
  std::string n;
  std::string code;
  std::string element;
  std::string error;
  std::string fault;
  std::string signal;
  std::string counts;
  std::string line;
  std::string looked;  // where a board file not found was looked for, with its lead-in
};

// One exit status and what it means, as --help and the manual's EXIT STATUS give it.
struct ExitStatusRow {
  const char* status;   // "0", ... or "128+N"
  const char* meaning;  // what it says of the run, as in "nothing written"
};

// Every exit status the program gives, in rising order.
std::span<const ExitStatusRow> ExitStatusTable();

// Every row, in the order of RunEnd, kRunning left out.
std::span<const RunEndRow> RunEndTable();

// The row of `end`; kRunning gives the row of kUpdated.
const RunEndRow& RunEndRowOf(RunEnd end);

// `pattern` with each {name} replaced by its value in `values`.
std::string FillIn(std::string_view pattern, const RunEndValues& values);

// Ends the run as `end` (kept in EndReason) with that way's exit status. Does not return.
[[noreturn]] void EndRun(ProgramState& state, RunEnd end);

}  // namespace zonefix
