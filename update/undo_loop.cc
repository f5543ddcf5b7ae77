/*
 * Puts users' phones back from a backup, one record at a time. CheckBackupPlan first compares the
 * plan kept beside the backup with the plan in force, and UndoBackup::Open yields a reader only
 * for a backup whose header gives a usable record length. UndoAllRecords then needs that reader in
 * state.UndoSource. For each record it fills the shared RecordBuffer, shows the record, has
 * UndoRule judge it against the backup's record of the same number, and writes it over where the
 * rule allows. Nearly every helper works on RecordBuffer, so the order of reading, changing and
 * writing it matters.
 */
#include "update/undo_loop.h"

#include <cstring>
#include <span>
#include <utility>

#include "errors/program_end.h"
#include "platform/console/screen.h"
#include "platform/console/stop_signal.h"
#include "platform/host.h"
#include "screen/message_rows.h"
#include "update/board_file.h"
#include "update/exchange_table.h"
#include "update/file_safety.h"
#include "update/plan_file.h"
#include "update/record_fields.h"
#include "update/record_loop.h"
#include "update/report.h"
#include "record/undo_rule.h"
#include "update/user_file.h"

namespace zonefix {

namespace {

constexpr int kValueColumn = 35;
constexpr int kRecordsReadRow = 19;
constexpr int kRecordsFixedRow = 21;

// A shown field of the record: its length byte's 1-based position, longest text, screen row
// and width on the screen.
struct ShownField {
  int16_t position;
  int16_t maximum;
  int row;
  std::size_t width;
};
// The positions count from 1 and name the length byte, with the text after it: the name's length
// is at 5 and its text at 6 to 30, so the city's length byte follows at 31.
constexpr ShownField kShownName{5, 25, 11, 35};
constexpr ShownField kShownCity{31, 30, 13, 35};
constexpr ShownField kShownVoice{77, 14, 15, 14};
constexpr ShownField kShownData{93, 14, 17, 14};

// The text of `field` in RecordBuffer; empty when its length byte is 0 or too large.
Text FieldOf(ProgramState& state, const ShownField& field) {
  // ExtractField takes its arguments and gives its result through the state, so each call replaces
  // FieldText; returning a Text by value lets callers keep several fields at once.
  state.FieldPosition = field.position;
  state.FieldMaximum = field.maximum;
  ExtractField(state);
  return state.FieldText;
}

// Writes `value`, padded or cut to the field's width, at the field's place on the screen.
void ShowField(ProgramState& state, const ShownField& field, const Text& value) {
  Text shown;
  // The padding wipes what a longer value of the record before left on the row.
  PadOrCutInto(shown, value, field.width);
  state.host->screen->MoveCursor(field.row, kValueColumn);
  state.host->screen->WriteText(shown);
}

// Writes counter `value` at column 35 of `row`.
void ShowCounter(ProgramState& state, int row, int32_t value) {
  state.host->screen->MoveCursor(row, kValueColumn);
  state.host->screen->WriteText(CounterText(value));
}

// Shows the record in RecordBuffer and counts it as read, as the update does for a live
// record with a name.
void ShowRecord(ProgramState& state) {
  // Deleted or nameless records are neither shown nor counted in RecordsRead, yet UndoRecord still
  // judges them, so RecordsRead can be lower than the sum of the three undo counts.
  if (state.SkipRecord == TRUE) return;
  const Text name = FieldOf(state, kShownName);
  if (name.empty()) return;
  ShowField(state, kShownName, name);
  ShowField(state, kShownCity, FieldOf(state, kShownCity));
  ShowField(state, kShownVoice, FieldOf(state, kShownVoice));
  ShowField(state, kShownData, FieldOf(state, kShownData));
  ShowCounter(state, kRecordsReadRow, ++state.RecordsRead);
}

// The report entry of the record in RecordBuffer before anything is put back.
ReportEntry EntryBefore(ProgramState& state) {
  ReportEntry entry;
  entry.recordNumber = state.RecordNumber;
  entry.name = FieldOf(state, kShownName);
  entry.city = FieldOf(state, kShownCity);
  // Before and after start out equal, so a record left alone is reported with unchanged phones;
  // UndoRecord replaces the after values when it puts phones back.
  entry.voiceBefore = entry.voiceAfter = FieldOf(state, kShownVoice);
  entry.dataBefore = entry.dataAfter = FieldOf(state, kShownData);
  return entry;
}

// Counts of the records an undo has judged.
struct UndoCounts {
  int32_t put_back = 0;
  int32_t left_alone = 0;
  int32_t not_moved = 0;
};

// Judges the record in RecordBuffer against the backup's and puts its phones back where the
// rule allows; lists it unless the update never changed it.
void UndoRecord(ProgramState& state, const UndoRule& rule, UndoCounts& counts) {
  // This is a view of RecordBuffer, not a copy: whatever changes the buffer changes `current` too.
  const std::span<const uint8_t> current(RecordBufferBytes(state),
                                         static_cast<std::size_t>(state.RecordLength));
  const std::vector<uint8_t> backup = state.UndoSource->Record(state.RecordNumber);
  UndoDecision decision = rule.Decide(backup, current);
  // Records the update never changed end here, with no line on the error stream and no report
  // entry.
  if (decision.verdict == UndoVerdict::kNotMoved) {
    ++counts.not_moved;
    return;
  }
  // The entry must be taken before the buffer is overwritten below, or its before values would be
  // the restored phones.
  ReportEntry entry = EntryBefore(state);
  const Text outcome = decision.verdict == UndoVerdict::kPutBack
                           ? Text(UndoReason(decision.verdict))
                           : Text("left alone: ") + UndoReason(decision.verdict);
  if (decision.verdict == UndoVerdict::kPutBack) {
    // A copy of the record as it was read, made before the memcpy replaces the bytes behind
    // `current`; WriteRecordOver is given both states, this one and the new one in RecordBuffer.
    const std::vector<uint8_t> as_read(current.begin(), current.end());
    std::memcpy(RecordBufferBytes(state), decision.bytes.data(), decision.bytes.size());
    // Read again from RecordBuffer, which now holds the backup's phones.
    entry.voiceAfter = FieldOf(state, kShownVoice);
    entry.dataAfter = FieldOf(state, kShownData);
    // A dry run skips only the write: the buffer, counters, screen and report go the same way as
    // in a real undo.
    if (!state.options.dry_run) WriteRecordOver(state, as_read);
    ++counts.put_back;
    ShowCounter(state, kRecordsFixedRow, ++state.RecordsFixed);
  } else {
    ++counts.left_alone;
  }
  SayOnErrorStream(state, "record " + std::to_string(state.RecordNumber) + " (" +
                              Utf8FromCp437(entry.name) + "): " + outcome);
  if (state.Report != nullptr) state.Report->Add(entry, outcome);
}

// A plan as the operator recognises it: "714 -> 909 (210 exchanges)", with `source` inside
// the brackets after a comma when not empty.
std::string PlanInBrief(const SplitPlan& plan, const std::string& source = "") {
  return plan.old_area_code + " -> " + plan.new_area_code + " (" +
         std::to_string(plan.moved.count()) + " exchanges" + (source.empty() ? "" : ", ") + source +
         ")";
}

}  // namespace

BackupPlanCheck CheckBackupPlan(platform::HostFileSystem& files, const std::string& backup_path,
                                const SplitPlan& in_force, const std::string& in_force_path) {
  const std::string path = BackupPlanPath(backup_path);
  const std::string in_force_text =
      PlanInBrief(in_force, in_force_path.empty() ? "built in" : "from " + in_force_path);
  BackupPlanCheck check;
  platform::HostFileInfo info;
  // Only a plan file that is not there lets the undo go on with a notice. Any other failure of
  // Stat falls through to ReadPlanFile.
  if (files.Stat(path, info).error == platform::HostError::kNotFound) {
    check.line =
        "zonefix: " + backup_path + " has no " + path +
        " beside it to say which plan it was made under; undoing with the plan in force, " +
        in_force_text;
    return check;
  }
  const PlanOrError made_under = ReadPlanFile(files, path);
  // An empty optional differs from every plan, so a plan file that cannot be read is refused just
  // like one that names another plan. When the plans are equal, neither branch below sets a line.
  check.refused = made_under.plan != in_force;
  if (!made_under.plan) {
    check.line = made_under.error;
  } else if (check.refused) {
    check.line = "zonefix: " + backup_path + " was made under the plan " +
                 PlanInBrief(*made_under.plan) + ", not the plan in force, " + in_force_text +
                 "; give the same plan with --plan to undo it (--plan " + path + ")";
  }
  return check;
}

std::unique_ptr<UndoBackup> UndoBackup::Open(platform::HostFileSystem& files,
                                             const std::string& path, std::string& problem) {
  const platform::HostResult opened = files.Open(path, platform::HostAccess::kRead);
  if (!opened.ok()) {
    problem = "zonefix: cannot open backup '" + path + "': " + opened.ErrorText();
    return nullptr;
  }
  // The object takes the open descriptor before anything else can fail, so the early returns below
  // close it through the destructor.
  std::unique_ptr<UndoBackup> backup(new UndoBackup(files, path, static_cast<int>(opened.value)));
  // Zeroed so that a short read leaves zeros, not stray bytes, for HeaderRecordLength to look at.
  uint8_t header[kHeaderBytes] = {};
  const platform::HostResult read = files.ReadAt(backup->fd_, header, sizeof header, 0);
  if (!read.ok()) {
    problem = "zonefix: cannot read backup '" + path + "': " + read.ErrorText();
    return nullptr;
  }
  backup->record_length_ = HeaderRecordLength(header);
  // The number of bytes read is tested as well as the length, since a file too short to hold the
  // length field still gets this far with a successful read.
  if (read.value < static_cast<int64_t>(kRecordLengthPosition + 1) ||
      backup->record_length_ < kShortestUserRecord) {
    problem = "zonefix: backup '" + path +
              "' is no user file: its header gives no usable record "
              "length";
    return nullptr;
  }
  return backup;
}

UndoBackup::~UndoBackup() {
  files_.Close(fd_);
}

std::vector<uint8_t> UndoBackup::Record(uint16_t number) const {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(record_length_));
  // Record numbers start at 1 and the header takes the place of record 0, so with records of 1000
  // bytes record 3 starts at byte 3000.
  const platform::HostResult read =
      files_.ReadAt(fd_, bytes.data(), bytes.size(), static_cast<int64_t>(number) * record_length_);
  // A failed read throws, so it cannot pass for a record that the backup lacks.
  if (!read.ok()) throw platform::HostFault("backup file " + path_, read);
  // A read at or past the end gives fewer bytes or none; the shortened vector tells
  // UndoRule::Decide that the backup ends before this record.
  bytes.resize(static_cast<std::size_t>(read.value));
  return bytes;
}

void UndoAllRecords(ProgramState& state) {
  OpenUserFile(state);
  // Both files are read by record number and compared byte position by byte position, which means
  // something only when their records are equally long. The check stands before BackUpUserFile, so
  // a refused undo makes no new backup.
  if (state.RecordLength != state.UndoSource->record_length()) {
    SayOnErrorStream(state, "the backup " + state.UndoSource->path() + " has records of " +
                                std::to_string(state.UndoSource->record_length()) + " bytes, " +
                                UserFileName(state) + " of " + std::to_string(state.RecordLength) +
                                "; nothing written");
    ClearBand(state, 11, 23);
    ShowMessageOnRow(state, 13, "BACKUP RECORD LENGTH DIFFERS -- nothing done.");
    EndRun(state, kExitNothingDone);
  }
  // Called before the loop, because the loop writes records over in place.
  BackUpUserFile(state);
  const UndoRule rule(PhoneMoveOf(state));
  UndoCounts counts;
  state.RecordNumber = 0;
  for (;;) {
    // Asked between records, so a stop taken here finds the record before it fully handled; the
    // throw also leaves the function before the commit and the closing totals.
    platform::ThrowIfStopRequested(state.host->stop);
    // Tested before the increment, so RecordNumber never passes kMostUserFileRecords.
    if (state.RecordNumber == kMostUserFileRecords) break;
    ++state.RecordNumber;
    ReadRecord(state);
    // The end of the file is known only after a read, and must be tested before the buffer is
    // shown or judged.
    if (state.EndOfFile == TRUE) break;
    ShowRecord(state);
    UndoRecord(state, rule, counts);
    state.host->screen->Present(platform::PresentReason::kProgress);
  }
  if (!state.options.dry_run) CommitBoardFile(state);
  CloseBoardFile(state);
  // The three counts add up to the records judged, since UndoRecord raises exactly one of them
  // each time.
  SayOnErrorStream(state, "undo: " + std::to_string(counts.put_back) + " records put back, " +
                              std::to_string(counts.left_alone) + " left alone, " +
                              std::to_string(counts.not_moved) + " not changed by the update");
}

}  // namespace zonefix
