#include "update/record_loop/undo_loop.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "record/fields.h"
#include "record/undo_rule.h"
#include "update/command_line/report.h"
#include "update/plan/exchange_table.h"
#include "update/record_loop/record_loop.h"
#include "update/record_loop/record_write.h"
#include "update/user_file/file_safety.h"
#include "update/user_file/record_fields.h"
#include "update/user_file/undo_backup.h"
#include "update/working_screen/working_screen.h"

namespace zonefix {

namespace {

// The text of `shown`'s field in RecordBuffer; empty when its length byte is 0 or too large.
std::string_view TextOf(const ProgramState& state, const ShownField& shown) {
  return FieldAt(RecordBufferView(state), shown.field).text;
}

// Shows the record in RecordBuffer and counts it as read, as the update does for a live
// record with a name.
void ShowRecord(ProgramState& state) {
  if (state.SkipRecord == TRUE) return;
  if (TextOf(state, kShownName).empty()) return;
  for (const ShownField& shown : {kShownName, kShownCity, kShownVoice, kShownData}) {
    ShowValue(state, shown, TextOf(state, shown));
  }
  ShowCounter(state, kRecordsReadRow, ++state.RecordsRead);
}

// The report entry of the record in RecordBuffer, its phones as they stand there.
ReportEntry EntryOf(const ProgramState& state) {
  ReportEntry entry;
  entry.record_number = state.RecordNumber;
  entry.name = TextOf(state, kShownName);
  entry.city = TextOf(state, kShownCity);
  entry.voice_before = entry.voice_after = TextOf(state, kShownVoice);
  entry.data_before = entry.data_after = TextOf(state, kShownData);
  return entry;
}

// The undo's walk over the user records: each record, also one passed over, is judged
// against the backup's and its phones put back where the rule allows; each is listed unless
// the update never changed it.
class UndoWalk {
 public:
  static constexpr bool kTakesSkippedRecords = true;

  explicit UndoWalk(const ProgramState& state)
      : rule_(PhoneMoveOf(state), RuleInForce(state.options)) {}

  // Refuses a file whose records are not as long as the backup's.
  void Check(ProgramState& state) {
    const UndoBackup& backup = *state.UndoSource;
    if (state.RecordLength == backup.record_length()) return;
    SayOnErrorStream(state, "the backup " + backup.path() + " has records of " +
                                std::to_string(backup.record_length()) + " bytes, " +
                                UserFileName(state) + " of " + std::to_string(state.RecordLength) +
                                "; nothing written");
    RefuseRun(state, "BACKUP RECORD LENGTH DIFFERS");
  }

  void Take(ProgramState& state) {
    ShowRecord(state);
    const std::span<const uint8_t> current = RecordBufferView(state);
    const std::vector<uint8_t> backup = state.UndoSource->Record(state.RecordNumber);
    const UndoDecision decision = rule_.Decide(backup, current);
    if (decision.verdict == UndoVerdict::kNotMoved) {
      ++not_moved_;
      return;
    }
    ReportEntry entry = EntryOf(state);
    const bool put_back = decision.verdict == UndoVerdict::kPutBack;
    const Text outcome = put_back ? Text(UndoReason(decision.verdict))
                                  : Text("left alone: ") + UndoReason(decision.verdict);
    if (put_back) {
      const std::vector<uint8_t> as_read(current.begin(), current.end());
      std::copy(decision.bytes.begin(), decision.bytes.end(), RecordBufferBytes(state));
      const ReportEntry after = EntryOf(state);
      entry.voice_after = after.voice_after;
      entry.data_after = after.data_after;
      if (!state.options.dry_run) WriteRecordBack(state, as_read);
      ++put_back_;
      ShowCounter(state, kRecordsFixedRow, ++state.RecordsFixed);
    } else {
      ++left_alone_;
    }
    SayOnErrorStream(state, "record " + std::to_string(state.RecordNumber) + " (" +
                                Utf8FromCp437(entry.name) + "): " + outcome);
    if (state.Report != nullptr) state.Report->Add(entry, outcome);
  }

  platform::DeferredWrites* deferred_writes() { return nullptr; }

  // The line that sums up the undo.
  std::string Summary() const {
    return "undo: " + std::to_string(put_back_) + " records put back, " +
           std::to_string(left_alone_) + " left alone, " + std::to_string(not_moved_) +
           " not changed by the update";
  }

 private:
  UndoRule rule_;
  int32_t put_back_ = 0;    // records whose phones were put back
  int32_t left_alone_ = 0;  // records the update changed that were left as they are
  int32_t not_moved_ = 0;   // records the update did not change
};

}  // namespace

void UndoAllRecords(ProgramState& state) {
  UndoWalk walk(state);
  WalkUserRecords(state, walk);
  SayOnErrorStream(state, walk.Summary());
}

}  // namespace zonefix
