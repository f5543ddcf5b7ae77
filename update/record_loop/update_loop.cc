#include "update/record_loop/update_loop.h"

#include <cstdint>
#include <string>

#include "dos/dos_machine.h"
#include "platform/files/host_file_system.h"
#include "platform/host.h"
#include "record/fields.h"
#include "record/phone_move.h"
#include "record/user_record.h"
#include "state/padded_text.h"
#include "update/command_line/report.h"
#include "update/plan/exchange_table.h"
#include "update/record_loop/record_loop.h"
#include "update/record_loop/record_write.h"
#include "update/user_file/record_fields.h"
#include "update/working_screen/shown_record.h"
#include "update/working_screen/working_screen.h"

namespace zonefix {

namespace {

// Sets `moved` from the verdict on the phone whose length byte is at `length_byte` of the
// whole record in RecordBuffer, and Exchange when one was read.
[[gnu::always_inline]] inline void JudgePhone(ProgramState& state, const PhoneMove& move,
                                              const uint8_t* length_byte, int16_t& moved) {
  const PhoneVerdict verdict = move.JudgeStored(length_byte);
  if (verdict.read) state.Exchange = verdict.exchange;
  moved = verdict.moves ? TRUE : FALSE;
}

// Puts the phone at `field` back into its text area as shown (its text, then blanks), with
// NewAreaCode in place of the old one when `moved` is TRUE; unless its length byte is above
// 14: such a phone was never read, and its stored characters stay.
[[gnu::always_inline]] inline void PutPhone(ProgramState& state, const PhoneMove& move,
                                            const UserField& field, int16_t moved) {
  uint8_t* length_byte = RecordBufferBytes(state) + field.position - 1;
  if (*length_byte > field.maximum) return;
  // The blocks read and written back lie so near the start of the data segment that they
  // are always inside it.
  static_assert(kRecordBufferOffset + kDataField.position + PaddedText<kPhoneWidth>::kBlockWidth <=
                kDataSegmentSize);
  char* text = reinterpret_cast<char*>(length_byte + 1);
  BlankAfter<kPhoneWidth>(text, *length_byte);
  if (moved == TRUE) move.PutNew(text);
}

// The text of `field` as stored in RecordBuffer; empty when its length byte is 0 or too large.
Text StoredText(const ProgramState& state, const UserField& field) {
  return Text(FieldAt(RecordBufferView(state), field).text);
}

// `phone` as written back: NewAreaCode in place of the old one when `moved` is TRUE.
Text PhoneAfter(const ProgramState& state, const Text& phone, int16_t moved) {
  if (moved != TRUE) return phone;
  return state.NewAreaCode + phone.substr(state.NewAreaCode.size());
}

// The report entry of the record in RecordBuffer, taken before its phones are put back.
ReportEntry ReportEntryOf(ProgramState& state) {
  ReportEntry entry;
  entry.record_number = state.RecordNumber;
  entry.name = StoredText(state, kNameField);
  entry.city = StoredText(state, kCityField);
  entry.voice_before = StoredText(state, kVoiceField);
  entry.voice_after = PhoneAfter(state, entry.voice_before, state.VoiceMoved);
  entry.data_before = StoredText(state, kDataField);
  entry.data_after = PhoneAfter(state, entry.data_before, state.DataMoved);
  return entry;
}

// Lists the rewritten record in the report. A report that cannot take the line names the
// record on the screen and on standard error before its fault ends the run.
void ListRecord(ProgramState& state, const ReportEntry& entry) {
  try {
    state.Report->Add(entry);
  } catch (const platform::HostFault& fault) {
    const Text notice = "Record " + std::to_string(entry.record_number) +
                        " was rewritten but could not be listed in the report";
    ShowNotice(state, notice);
    state.host->dos->AddNote("zonefix: " + notice + ": " + fault.result().ErrorText());
    throw;
  }
}

// Puts NewAreaCode into the moving phones of the record in RecordBuffer, writes it back (a
// dry run writes nothing) and counts it. Out of line: the record loop's common path stays
// short.
[[gnu::noinline]] void RewriteMovedRecord(ProgramState& state, const PhoneMove& move,
                                          ShownRecord& shown) {
  if (!state.options.dry_run) {
    PutPhone(state, move, kVoiceField, state.VoiceMoved);
    PutPhone(state, move, kDataField, state.DataMoved);
    // The shown record's kept bytes hold the record's first bytes as read.
    WriteRecordBack(state, {shown.kept(), ShownRecord::kKeptBytes});
  }
  ++state.RecordsFixed;
  shown.MarkFixed();
}

// RewriteMovedRecord, with the record listed in the report once it is written; its entry is
// taken before the phones are put back.
[[gnu::noinline]] void RewriteListedRecord(ProgramState& state, const PhoneMove& move,
                                           ShownRecord& shown) {
  const ReportEntry entry = ReportEntryOf(state);
  RewriteMovedRecord(state, move, shown);
  ListRecord(state, entry);
}

// The update's step for one record in RecordBuffer: shows and counts it when it has a name;
// when a phone moves, rewrites it. RecordBuffer holds a whole record: RecordLength is at
// least kShortestUserRecord, so every field lies inside it. FieldLength is left the data
// phone's length byte, as when each field is taken in turn. The shown values are left to
// `shown` to write.
[[gnu::always_inline]] inline void RewriteRecord(ProgramState& state, const PhoneMove& move,
                                                 ShownRecord& shown) {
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

  JudgePhone(state, move, record + kVoiceField.position - 1, state.VoiceMoved);
  JudgePhone(state, move, record + kDataField.position - 1, state.DataMoved);
  if (state.VoiceMoved != TRUE && state.DataMoved != TRUE) return;
  if (state.Report == nullptr) {
    RewriteMovedRecord(state, move, shown);
  } else {
    RewriteListedRecord(state, move, shown);
  }
}

// The update's walk over the user records.
class UpdateWalk {
 public:
  static constexpr bool kTakesSkippedRecords = false;

  explicit UpdateWalk(ProgramState& state) : shown_(state), move_(PhoneMoveOf(state)) {}
  void Check(ProgramState&) {}
  void Take(ProgramState& state) { RewriteRecord(state, move_, shown_); }
  platform::DeferredWrites* deferred_writes() { return &shown_; }

 private:
  ShownRecord shown_;  // the newest record's values, written when the screen is next used
  PhoneMove move_;     // the move of the run's plan
};

}  // namespace

void UpdateAllRecords(ProgramState& state) {
  UpdateWalk walk(state);
  WalkUserRecords(state, walk);
}

}  // namespace zonefix
