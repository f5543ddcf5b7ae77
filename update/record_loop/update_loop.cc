#include "update/record_loop/update_loop.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "dos/dos_machine.h"
#include "platform/files/host_file_system.h"
#include "platform/host.h"
#include "record/fields.h"
#include "record/phone_form.h"
#include "record/phone_move.h"
#include "record/undo_rule.h"
#include "record/user_record.h"
#include "state/padded_text.h"
#include "state/program_line.h"
#include "update/plan/exchange_table.h"
#include "update/record_loop/record_loop.h"
#include "update/record_loop/record_write.h"
#include "update/report/report.h"
#include "update/user_file/record_fields.h"
#include "update/working_screen/shown_record.h"
#include "update/working_screen/working_screen.h"

namespace zonefix {

namespace {

// Sets `moved` from the verdict on the phone whose length byte is at `length_byte` of the
// whole record in RecordBuffer, and Exchange when one was read; true when the phone moves.
inline bool JudgePhone(ProgramState& state, const PhoneMove& move, const uint8_t* length_byte,
                       int16_t& moved) {
  const PhoneVerdict verdict = move.JudgeStored(length_byte);
  if (verdict.read) state.Exchange = verdict.exchange;
  moved = verdict.moves ? TRUE : FALSE;
  return verdict.moves;
}

// Puts the phone at `field` back into its text area as shown (its text, then blanks), with
// NewAreaCode in place of the old one (at `at` of the text) when `moved` is TRUE; unless its
// length byte is above 14: such a phone was never read, and its stored characters stay.
inline void PutPhone(ProgramState& state, const PhoneMove& move, const UserField& field,
                     int16_t moved, std::size_t at = 0) {
  uint8_t* length_byte = RecordBufferBytes(state) + field.position - 1;
  if (*length_byte > field.maximum) return;
  // The blocks read and written back lie so near the start of the data segment that they
  // are always inside it.
  static_assert(kRecordBufferOffset + kDataField.position + PaddedText<kPhoneWidth>::kBlockWidth <=
                kDataSegmentSize);
  char* text = reinterpret_cast<char*>(length_byte + 1);
  BlankAfter<kPhoneWidth>(text, *length_byte);
  if (moved == TRUE) move.PutNew(text + at);
}

// The text of `field` as stored in RecordBuffer; empty when its length byte is 0 or too large.
Text StoredText(const ProgramState& state, const UserField& field) {
  return Text(FieldAt(RecordBufferView(state), field).text);
}

// `phone` as written back: NewAreaCode in place of the old one, at `at`, when `moved` is TRUE.
// Only the part of the new code that falls within the stored text shows in it: a length byte
// shorter than the phone's text area hides the rest, as it hides it when the record is read.
Text PhoneAfter(const ProgramState& state, const Text& phone, int16_t moved, std::size_t at) {
  if (moved != TRUE || at >= phone.size()) return phone;
  const std::size_t shown = std::min(state.NewAreaCode.size(), phone.size() - at);
  Text after = phone;
  after.replace(at, shown, state.NewAreaCode, 0, shown);
  return after;
}

// The report entry of the record in RecordBuffer, taken before its phones are put back; the
// new code goes at `voice_at` and `data_at` of the phones that move.
ReportEntry ReportEntryOf(ProgramState& state, std::size_t voice_at = 0, std::size_t data_at = 0) {
  ReportEntry entry;
  entry.record_number = state.RecordNumber;
  entry.name = StoredText(state, kNameField);
  entry.city = StoredText(state, kCityField);
  entry.voice_before = StoredText(state, kVoiceField);
  entry.voice_after = PhoneAfter(state, entry.voice_before, state.VoiceMoved, voice_at);
  entry.data_before = StoredText(state, kDataField);
  entry.data_after = PhoneAfter(state, entry.data_before, state.DataMoved, data_at);
  return entry;
}

// The Outcome of a rewritten record whose phones are all agreed on.
constexpr std::string_view kMovedOutcome = "moved";

// The Outcome of a record with a phone in another form: what each phone that moved or is
// listed says ("moved" for one agreed on), as "voice: ... / data: ..." when both do.
std::string OtherFormsOutcome(const ProgramState& state, const FormVerdict& voice,
                              const FormVerdict& data) {
  const auto said = [&](const FormVerdict& verdict) {
    if (verdict.form_case != FormCase::kAgreed) return FormOutcome(verdict, state.OldAreaCode);
    return std::string(verdict.moves ? kMovedOutcome : "");
  };
  const std::string by_voice = said(voice);
  const std::string by_data = said(data);
  if (by_voice.empty() || by_data.empty()) return by_voice + by_data;
  return "voice: " + by_voice + " / data: " + by_data;
}

// Lists the record in `report` with its Outcome. A report that cannot take the line names
// the record on the screen and on standard error before its fault ends the run.
void ListRecord(ProgramState& state, UpdateReport& report, const ReportEntry& entry,
                std::string_view outcome) {
  try {
    report.Add(entry, outcome);
  } catch (const platform::HostFault& fault) {
    const Text notice = "Record " + std::to_string(entry.record_number) +
                        " was rewritten but could not be listed in the report";
    ShowNotice(state, notice);
    SayOnErrorStream(state, notice + ": " + fault.result().ErrorText());
    throw;
  }
}

// The plan in force as the update's steps take it: its move under its rule, and the plan
// itself, which the backup records.
struct PlanMove {
  const SplitPlan& plan;
  FormMove form;
};

// Puts NewAreaCode into the moving phones of the record in RecordBuffer, writes it back (a
// dry run writes nothing) and counts it. Out of line: the record loop's common path stays
// short. Shaped for speed: see the Budgets of ARCHITECTURE.md.
[[gnu::noinline]] void RewriteMovedRecord(ProgramState& state, dos::DosMachine& dos,
                                          const PlanMove& move, ShownRecord& shown) {
  if (!state.options.dry_run) {
    PutPhone(state, move.form.position(), kVoiceField, state.VoiceMoved);
    PutPhone(state, move.form.position(), kDataField, state.DataMoved);
    // The shown record's kept bytes hold the record's first bytes as read.
    WriteRecordBack(state, dos, move.plan, {shown.kept(), ShownRecord::kKeptBytes});
  }
  ++state.RecordsFixed;
  shown.MarkFixed();
}

// RewriteMovedRecord, with the record listed in `report` once it is written; its entry is
// taken before the phones are put back.
[[gnu::noinline]] void RewriteListedRecord(ProgramState& state, dos::DosMachine& dos,
                                           const PlanMove& move, ShownRecord& shown,
                                           UpdateReport& report) {
  const ReportEntry entry = ReportEntryOf(state);
  RewriteMovedRecord(state, dos, move, shown);
  ListRecord(state, report, entry, kMovedOutcome);
}

// The step for a record with a phone that the two readings may judge apart: when one is
// listed, counts it, moves the phones by the rule in force, rewrites the record when one
// moves (a dry run writes nothing) and lists it in `report`, if any; true then. False, with
// nothing done, when both phones are agreed on. Out of line: few records come here.
[[gnu::noinline]] bool RewriteOtherForms(ProgramState& state, dos::DosMachine& dos,
                                         const PlanMove& move, ShownRecord& shown,
                                         UpdateReport* report) {
  const FormMove& form = move.form;
  const std::span<const uint8_t> record = RecordBufferView(state);
  const FormVerdict voice = form.Judge(FieldAt(record, kVoiceField).text);
  const FormVerdict data = form.Judge(FieldAt(record, kDataField).text);
  if (voice.form_case == FormCase::kAgreed && data.form_case == FormCase::kAgreed) return false;
  for (const FormVerdict* verdict : {&voice, &data}) {
    if (verdict->form_case == FormCase::kAgreed) continue;
    ++(verdict->moves ? state.OtherFormsMoved : state.OtherFormsLeftAlone);
  }
  state.VoiceMoved = voice.moves ? TRUE : FALSE;
  state.DataMoved = data.moves ? TRUE : FALSE;
  ReportEntry entry;
  if (report != nullptr) entry = ReportEntryOf(state, voice.put_at(), data.put_at());
  if (voice.moves || data.moves) {
    if (!state.options.dry_run) {
      PutPhone(state, form.position(), kVoiceField, state.VoiceMoved, voice.put_at());
      PutPhone(state, form.position(), kDataField, state.DataMoved, data.put_at());
      WriteRecordBack(state, dos, move.plan, {shown.kept(), ShownRecord::kKeptBytes});
    }
    ++state.RecordsFixed;
    shown.MarkFixed();
  }
  if (report != nullptr) {
    ListRecord(state, *report, entry, OtherFormsOutcome(state, voice, data));
  }
  return true;
}

// The update's step for one record in RecordBuffer: shows and counts it when it has a name;
// when a phone moves, rewrites it. RecordBuffer holds a whole record: RecordLength is at
// least kShortestUserRecord, so every field lies inside it. FieldLength is left the data
// phone's length byte, as when each field is taken in turn. The shown values are left to
// `shown` to write; a record rewritten is listed in `report`, if any.
inline void RewriteRecord(ProgramState& state, dos::DosMachine& dos, const PlanMove& plan_move,
                          ShownRecord& shown, UpdateReport* report) {
  const FormMove& form = plan_move.form;
  const PhoneMove& move = form.position();
  // The record's bytes are tested in place; the shown values are set from a copy of its first
  // bytes only when the screen shows them.
  const uint8_t* record = RecordBufferBytes(state);
  // A record without a name is skipped before anything of it is shown.
  if (record[kNameField.position - 1] == 0) {
    state.FieldLength = 0;
    return;
  }
  ++state.RecordsRead;
  state.FieldLength = record[kDataField.position - 1];
  shown.MarkShownFrom(record);

  const bool voice_moves =
      JudgePhone(state, move, record + kVoiceField.position - 1, state.VoiceMoved);
  const bool data_moves =
      JudgePhone(state, move, record + kDataField.position - 1, state.DataMoved);
  // Both phones are looked at, with one branch for the two.
  const bool voice_unsure = form.MayDiffer(record + kVoiceField.position - 1);
  const bool data_unsure = form.MayDiffer(record + kDataField.position - 1);
  if (voice_unsure | data_unsure) [[unlikely]] {
    if (RewriteOtherForms(state, dos, plan_move, shown, report)) return;
  }
  if (!(voice_moves | data_moves)) return;
  if (report == nullptr) {
    RewriteMovedRecord(state, dos, plan_move, shown);
  } else {
    RewriteListedRecord(state, dos, plan_move, shown, *report);
  }
}

// The Outcomes of the records an earlier run's cut-off write left torn.
constexpr std::string_view kFinishedOutcome = "finished: torn write";
constexpr std::string_view kMaybeTornOutcome = "maybe torn";

// Lists the record of `entry` with `outcome` on standard error and in `report`, if any.
void ListTorn(ProgramState& state, UpdateReport* report, const ReportEntry& entry,
              std::string_view outcome) {
  SayOnErrorStream(state, "record " + std::to_string(entry.record_number) + " (" +
                              Utf8FromCp437(entry.name) + "): " + std::string(outcome));
  if (report != nullptr) ListRecord(state, *report, entry, outcome);
}

// The update's walk over the user records.
class UpdateWalk {
 public:
  static constexpr bool kTakesSkippedRecords = false;

  UpdateWalk(ProgramState& state, const SplitPlan& plan, UpdateReport* report,
             const UndoBackup* stopped_run)
      : shown_(state),
        move_{plan, FormMoveOf(state, plan.rule)},
        report_(report),
        stopped_run_(stopped_run),
        torn_rule_(PhoneMoveOf(state), plan.rule) {}
  // Finishes torn records only from a backup of records as long as the file's.
  void Check(ProgramState& state) {
    if (stopped_run_ != nullptr && stopped_run_->record_length() != state.RecordLength) {
      stopped_run_ = nullptr;
    }
  }
  void Take(ProgramState& state, dos::DosMachine& dos) {
    if (stopped_run_ != nullptr) {
      if (FinishTornWrite(state, dos)) return;
    } else {
      ListMaybeTorn(state);
    }
    RewriteRecord(state, dos, move_, shown_, report_);
  }
  platform::DeferredWrites* deferred_writes() { return &shown_; }

 private:
  // Writes the record in RecordBuffer as the update makes the stopped run's backup of it when
  // it is a torn write of that (a dry run writes nothing), shows, counts and lists it; false,
  // with nothing done, for any other record.
  [[gnu::noinline]] bool FinishTornWrite(ProgramState& state, dos::DosMachine& dos) {
    const std::vector<uint8_t> backup = stopped_run_->Record(state.RecordNumber);
    const UndoDecision decision = torn_rule_.Decide(backup, RecordBufferView(state));
    if (decision.verdict != UndoVerdict::kTornWrite) return false;
    const std::vector<uint8_t> updated = torn_rule_.AsUpdated(backup);
    ReportEntry entry = ReportEntryOf(state);
    ++state.RecordsRead;
    shown_.MarkShownFrom(RecordBufferBytes(state));
    std::copy(updated.begin(), updated.end(), RecordBufferBytes(state));
    entry.voice_after = StoredText(state, kVoiceField);
    entry.data_after = StoredText(state, kDataField);
    if (!state.options.dry_run) {
      WriteRecordBack(state, dos, move_.plan, {shown_.kept(), ShownRecord::kKeptBytes});
    }
    ++state.RecordsFixed;
    ++state.TornWritesFinished;
    shown_.MarkFixed();
    ListTorn(state, report_, entry, kFinishedOutcome);
    return true;
  }
  // Counts and lists the record in RecordBuffer when a phone of it may be torn.
  void ListMaybeTorn(ProgramState& state) {
    const PhoneMove& move = move_.form.position();
    bool listed = false;
    for (const UserField& field : {kVoiceField, kDataField}) {
      const std::string_view phone = FieldAt(RecordBufferView(state), field).text;
      if (!MaybeTornPhone(move, state.OldAreaCode, state.NewAreaCode, phone)) [[likely]] {
        continue;
      }
      ++state.MaybeTorn;
      listed = true;
    }
    if (listed) ListTorn(state, report_, ReportEntryOf(state), kMaybeTornOutcome);
  }

  ShownRecord shown_;              // the newest record's values, written when next used
  PlanMove move_;                  // the plan in force and its move under its rule
  UpdateReport* report_;           // where rewritten records are listed; nullptr for no report
  const UndoBackup* stopped_run_;  // the stopped run's backup; nullptr for none
  UndoRule torn_rule_;             // tells the stopped run's torn writes
};

}  // namespace

void UpdateAllRecords(ProgramState& state, dos::DosMachine& dos, const SplitPlan& plan,
                      UpdateReport* report, const UndoBackup* stopped_run) {
  UpdateWalk walk(state, plan, report, stopped_run);
  WalkUserRecords(state, dos, walk);
}

}  // namespace zonefix
