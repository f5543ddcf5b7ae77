#include "update/record_loop/undo_loop.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "record/fields.h"
#include "record/undo_rule.h"
#include "state/program_line.h"
#include "update/plan/exchange_table.h"
#include "update/record_loop/record_loop.h"
#include "update/record_loop/record_write.h"
#include "update/report/report.h"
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
// record with a name; false for any other record, which is not shown.
bool ShowRecord(ProgramState& state) {
  if (state.SkipRecord == TRUE) return false;
  if (TextOf(state, kShownName).empty()) return false;
  for (const ShownField& shown : {kShownName, kShownCity, kShownVoice, kShownData}) {
    ShowValue(state, shown, TextOf(state, shown));
  }
  ShowCounter(state, kRecordsReadRow, ++state.RecordsRead);
  return true;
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

  UndoWalk(const ProgramState& state, const SplitPlan& plan, const UndoBackup& backup,
           UpdateReport* report)
      : plan_(plan), backup_(backup), report_(report), rule_(PhoneMoveOf(state), plan.rule) {}

  // Refuses a file whose records are not as long as the backup's.
  void Check(ProgramState& state) {
    as_now_ = backup_.size() == static_cast<int64_t>(state.FileSize);
    if (state.RecordLength == backup_.record_length()) return;
    SayOnErrorStream(state, "the backup " + backup_.path() + " has records of " +
                                std::to_string(backup_.record_length()) + " bytes, " +
                                UserFileName(state) + " of " + std::to_string(state.RecordLength) +
                                "; nothing written");
    RefuseRun(state, RunEnd::kBackupRecordLength);
  }

  void Take(ProgramState& state, dos::DosMachine& dos) {
    Counts& counts = ShowRecord(state) ? read_ : not_shown_;
    const std::span<const uint8_t> current = RecordBufferView(state);
    const std::vector<uint8_t> backup = backup_.Record(state.RecordNumber);
    as_now_ = as_now_ && std::ranges::equal(backup, current);
    const UndoDecision decision = rule_.Decide(backup, current);
    if (decision.verdict == UndoVerdict::kNotMoved) {
      ++counts.not_moved;
      return;
    }
    ReportEntry entry = EntryOf(state);
    const bool put_back = PutsBack(decision.verdict);
    const Text outcome = put_back ? Text(UndoReason(decision.verdict))
                                  : Text("left alone: ") + UndoReason(decision.verdict);
    if (put_back) {
      const std::vector<uint8_t> as_read(current.begin(), current.end());
      std::copy(decision.bytes.begin(), decision.bytes.end(), RecordBufferBytes(state));
      const ReportEntry after = EntryOf(state);
      entry.voice_after = after.voice_after;
      entry.data_after = after.data_after;
      if (!state.options.dry_run) WriteRecordBack(state, dos, plan_, as_read);
      ++counts.put_back;
      ShowCounter(state, kRecordsFixedRow, ++state.RecordsFixed);
    } else {
      ++counts.left_alone;
    }
    SayOnErrorStream(state, "record " + std::to_string(state.RecordNumber) + " (" +
                                Utf8FromCp437(entry.name) + "): " + outcome);
    if (report_ != nullptr) report_->Add(entry, outcome);
  }

  platform::DeferredWrites* deferred_writes() { return nullptr; }

  // Whether the backup holds every record as the file has it now, and is as long: there is
  // nothing to put back.
  bool backup_as_now() const { return as_now_; }

  // The line that sums up the undo: the records read (those the screen counts) and those
  // not shown (passed over or without a name), each parted by what became of them; the
  // put-back counts together are the screen's "Records Fixed".
  std::string Summary() const {
    return "undo: of " + std::to_string(read_.Total()) + " records read, " +
           std::to_string(read_.put_back) + " put back, " + std::to_string(read_.left_alone) +
           " left alone, " + std::to_string(read_.not_moved) + " not changed by the update; of " +
           std::to_string(not_shown_.Total()) +
           " records not shown (passed over or without a name), " +
           std::to_string(not_shown_.put_back) + " put back, " +
           std::to_string(not_shown_.left_alone) + " left alone";
  }

 private:
  // What became of a group of records.
  struct Counts {
    int32_t put_back = 0;    // records whose phones were put back
    int32_t left_alone = 0;  // records the update changed that were left as they are
    int32_t not_moved = 0;   // records the update did not change
    int32_t Total() const { return put_back + left_alone + not_moved; }
  };

  const SplitPlan& plan_;     // the plan in force, which this run's own backup records
  const UndoBackup& backup_;  // the backup the phones are put back from
  UpdateReport* report_;      // where records put back or left alone are listed; nullptr: none
  UndoRule rule_;
  Counts read_;         // records shown and counted as read
  Counts not_shown_;    // records passed over or without a name
  bool as_now_ = true;  // every record so far is the backup's, and the sizes agree
};

}  // namespace

void UndoAllRecords(ProgramState& state, dos::DosMachine& dos, const SplitPlan& plan,
                    const UndoBackup& backup, UpdateReport* report) {
  UndoWalk walk(state, plan, backup, report);
  WalkUserRecords(state, dos, walk);
  SayOnErrorStream(state, walk.Summary());
  if (walk.backup_as_now()) {
    SayOnErrorStream(state, "nothing to put back: " + backup.path() + " holds " +
                                UserFileName(state) + " as it is now");
    RefuseRun(state, RunEnd::kNothingToPutBack);
  }
}

}  // namespace zonefix
