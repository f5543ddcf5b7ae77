/*
 * Keeps the texts and exit status of each way a run can end, and ends a run by one of them. The
 * rows are found by position, the number of a RunEnd less one, so table and enum must stay in
 * step. Callers take a row's line and pass it through FillIn to put the run's values in. EndRun
 * copies the reason and status into ProgramState and then throws, which leaves the rest to
 * RunToEnd.
 */
#include "errors/run_end.h"

#include <utility>

namespace zonefix {

namespace {

// The rows stand in the order of RunEnd without gaps, because RunEndRowOf does not look at the
// `end` member: kCancelled is 4 and must be the fourth row. A new end goes at the same place in
// both, or the ends after it get another way's text and status.
constexpr RunEndRow kRows[] = {
    {RunEnd::kUpdated, "updated", 0, "Telephone Area Codes Updated", "{counts} in {path}"},
    {RunEnd::kRestored, "restored", 0, "Telephone Area Codes Restored", "{counts} in {path}"},
    {RunEnd::kDryRun, "dry-run", 0, "Dry run -- no records were written",
     "dry run: {counts} in {path}"},
    {RunEnd::kCancelled, "cancelled", 1, "CANCELLED AT OPERATOR'S REQUEST",
     "cancelled at the prompt; nothing written"},
    {RunEnd::kInputEnded, "input-ended", 1, "CANCELLED AT OPERATOR'S REQUEST",
     "end of input at the prompt; nothing written"},
    {RunEnd::kConfigMissing, "config-missing", 1, "Unable to locate RODEDEZU.DAT -- nothing done.",
     "RODEDEZU.DAT not found{looked}; nothing written"},
    {RunEnd::kUserFileMissing, "user-file-missing", 1, "UNABLE TO LOCATE {path}",
     "{path} not found{looked}; nothing written"},
    {RunEnd::kNotDiskFile, "not-disk-file", 1, "{file} is not a disk file -- nothing done.",
     "{path} is not a disk file; nothing written"},
    {RunEnd::kNoRecordLength, "no-record-length", 1,
     "{file} header gives no record length -- nothing done.",
     "{path} gives no record length; nothing written"},
    {RunEnd::kRecordsTooShort, "records-too-short", 1,
     "{file} records of {n} bytes are too short -- nothing done.",
     "{path} records too short; nothing written"},
    {RunEnd::kRecordsTooLong, "records-too-long", 1,
     "{file} records of {n} bytes are too long -- nothing done.",
     "{path} records too long; nothing written"},
    {RunEnd::kTooManyRecords, "too-many-records", 1,
     "{file} holds more than {n} records -- nothing done.",
     "{path} holds too many records; nothing written"},
    {RunEnd::kReadOnly, "read-only", 1, "{file} IS READ-ONLY -- nothing done.",
     "{path} cannot be written; nothing written"},
    {RunEnd::kCannotWrite, "cannot-write", 1, "{file} CANNOT BE WRITTEN -- nothing done.",
     "{path} cannot be written; nothing written"},
    {RunEnd::kInUse, "in-use", 1, "{file} IS IN USE -- nothing done.",
     "{path} in use by another process; nothing written"},
    {RunEnd::kBackupFailed, "backup-failed", 1, "BACKUP OF {file} FAILED -- nothing done.",
     "backup of {path} failed; nothing written"},
    {RunEnd::kNoBackupPossible, "no-backup-possible", 1,
     "NO BACKUP OF {file} CAN BE MADE -- nothing done.",
     "no backup of {path} can be made; nothing written"},
    {RunEnd::kBackupRecordLength, "backup-record-length", 1,
     "BACKUP RECORD LENGTH DIFFERS -- nothing done.",
     "record length differs from the backup's; nothing written"},
    {RunEnd::kNothingToPutBack, "nothing-to-put-back", 1,
     "NOTHING TO PUT BACK: {file} IS AS IN THE BACKUP -- nothing done.",
     "{path} is as in the backup; nothing to put back"},
    {RunEnd::kServiceError, "service-error", 4, "ECode error:{code}, Element:{element}",
     "DOS service error {error} after {counts}"},
    {RunEnd::kFault, "fault", 3, " ++ TRACEBACK:{fault}", "run-time fault {fault} after {counts}"},
    {RunEnd::kStopped, "stopped", 128, "", "stopped by signal {signal} after {counts}"},
    {RunEnd::kPlanRefused, "plan-refused", 2, "", "{line}"},
    {RunEnd::kDosboxConfRefused, "dosbox-conf-refused", 2, "", "{line}"},
    {RunEnd::kConfigsDisagree, "configs-disagree", 1, "", "{line}"},
    {RunEnd::kOffDrives, "off-drives", 1, "", "{line}"},
    {RunEnd::kBackupDirRefused, "backup-dir-refused", 1, "", "{line}"},
    {RunEnd::kUndoRefused, "undo-refused", 1, "", "{line}"},
    {RunEnd::kUndoPlanRefused, "undo-plan-refused", 2, "", "{line}"},
    {RunEnd::kReportRefused, "report-refused", 1, "", "{line}"},
    {RunEnd::kImageRefused, "image-refused", 1, "", "{line}"},
    {RunEnd::kBoardDirRefused, "board-dir-refused", 1, "", "{line}"},
    {RunEnd::kTerminalRefused, "terminal-refused", 1, "", "{line}"},
};

// The statuses are texts because the last is a sum: signal 15 gives 143. A status new to kRows
// needs a row here as well.
constexpr ExitStatusRow kStatuses[] = {
    {"0", "done"},
    {"1", "nothing written: refused, cancelled or nothing to do"},
    {"2", "a wrong command line or a refused option file; nothing written"},
    {"3", "a run-time fault"},
    {"4", "a DOS service failed; the summary says how many records were rewritten"},
    {"128+N", "stopped by signal N"},
};

static_assert(static_cast<int>(kRows[0].end) == 1);
// The last end is 33, so there must be 33 rows: an end added before it without a row makes it 34
// and stops the build. An end added after it must take its place in this check.
static_assert(static_cast<std::size_t>(RunEnd::kTerminalRefused) == std::size(kRows));

}  // namespace

std::span<const ExitStatusRow> ExitStatusTable() {
  return kStatuses;
}

std::span<const RunEndRow> RunEndTable() {
  return kRows;
}

// `end` must be one of the enumerators, as only the low side is guarded. kFault is 21 and gives
// index 20, the row with status 3; kRunning gives -1, which is raised to 0.
const RunEndRow& RunEndRowOf(RunEnd end) {
  const int index = static_cast<int>(end) - 1;
  return kRows[index < 0 ? 0 : index];
}

// Works in one pass from left to right and does not scan inserted values again, so a path that
// itself holds "{n}" comes out unchanged. An empty value makes its name vanish: with no `looked`,
// "not found{looked}; nothing written" becomes "not found; nothing written".
std::string FillIn(std::string_view pattern, const RunEndValues& values) {
  const std::pair<std::string_view, const std::string*> names[] = {
      {"{file}", &values.file},   {"{path}", &values.path},       {"{n}", &values.n},
      {"{code}", &values.code},   {"{element}", &values.element}, {"{error}", &values.error},
      {"{fault}", &values.fault}, {"{signal}", &values.signal},   {"{counts}", &values.counts},
      {"{line}", &values.line},   {"{looked}", &values.looked},
  };
  std::string text;
  for (std::size_t at = 0; at < pattern.size();) {
    bool replaced = false;
    if (pattern[at] == '{') {
      for (const auto& [name, value] : names) {
        // Each name includes its closing brace, so none is the start of another and their order
        // does not matter. Near the end of the pattern substr gives a shorter piece, which simply
        // does not match.
        if (pattern.substr(at, name.size()) == name) {
          text += *value;
          at += name.size();
          replaced = true;
          break;
        }
      }
    }
    // A brace that opens no known name is copied like any other character, so `at` moves on in
    // every round and the loop ends.
    if (!replaced) text += pattern[at++];
  }
  return text;
}

void EndRun(ProgramState& state, RunEnd end) {
  // Both fields must be set before the throw, since RunEnded carries nothing and RunToEnd returns
  // whatever ExitStatus then holds.
  state.EndReason = static_cast<int16_t>(end);
  state.ExitStatus = RunEndRowOf(end).status;
  throw RunEnded{};
}

}  // namespace zonefix
