#include "update/record_loop.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "dos/dos_machine.h"
#include "dos/error_codes.h"
#include "dos/services.h"
#include "errors/program_end.h"
#include "errors/shutdown.h"
#include "platform/console/screen.h"
#include "platform/console/stop_signal.h"
#include "platform/host.h"
#include "screen/message_rows.h"
#include "update/board_file.h"
#include "update/exchange_table.h"
#include "update/file_safety.h"
#include "update/record_fields.h"
#include "update/report.h"
#include "update/shown_record.h"
#include "update/user_file.h"

namespace zonefix {

namespace {

constexpr int kNoticeRow = 18;           // free on the working screen, kept by the reports
constexpr uint8_t kSeekFromCurrent = 1;  // DOS move-pointer method

// Sets `moved` from the verdict on the phone whose length byte is at `length_byte` of the
// whole record in RecordBuffer, and Exchange when one was read.
[[gnu::always_inline]] inline void JudgePhone(ProgramState& state, const PhoneMove& move,
                                              const uint8_t* length_byte, int16_t& moved) {
  const PhoneVerdict verdict = move.JudgeStored(length_byte);
  if (verdict.read) state.Exchange = verdict.exchange;
  moved = verdict.moves ? TRUE : FALSE;
}

}  // namespace

namespace {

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

// Puts the text areas of both phones back into RecordBuffer from `as_read`, the record's
// first bytes as read (at least up to the end of the data phone's area).
void RestorePhoneAreas(ProgramState& state, const uint8_t* as_read) {
  for (const UserField& phone : {kVoiceField, kDataField}) {
    std::memcpy(RecordBufferBytes(state) + phone.position, as_read + phone.position, kPhoneWidth);
  }
}

// Writes the whole of RecordBuffer at its record's place without ending the run. Gives the
// write's ServiceError (295 for a write cut short without one, as on a full disk), 0 when
// all went, and in `written` the bytes that reached the file.
int16_t TryWriteRecordBuffer(ProgramState& state, uint32_t& written) {
  SetRecordPosition(state);
  state.ByteCount = state.RecordLength;
  state.ServiceFunction = 1;
  dos::DosReadWrite(*state.host->dos, state.FileHandle, state.ServiceFunction, state.FilePosition,
                    dos::kOwnDataSegment, kRecordBufferOffset, state.ByteCount, state.ServiceError);
  const int16_t error = state.ServiceError;
  // A write that went whole needs no look at where the handle stands.
  if (error <= 0 && state.ByteCount >= state.RecordLength) {
    written = static_cast<uint32_t>(state.RecordLength);
    return 0;
  }
  // The handle stands past the bytes written, also those written before an error.
  const dos::DosReply at = state.host->dos->MoveFilePointer(static_cast<uint16_t>(state.FileHandle),
                                                            kSeekFromCurrent, 0);
  const uint32_t start = static_cast<uint32_t>(state.FilePosition);
  written = at.failed() || at.value < start ? static_cast<uint32_t>(state.RecordLength)
                                            : at.value - start;
  if (error > 0) return error;
  if (state.ByteCount < state.RecordLength) return dos::ServiceErrorFor(dos::kDiskFull);
  return 0;
}

// The rest of WriteRecordMending after a write that failed with `error` when `changed` bytes
// of the record had reached the file. Out of line: the common path stays short.
template <typename Restore>
[[gnu::noinline]] void MendFailedWrite(ProgramState& state, Restore restore, int16_t error,
                                       uint32_t changed);

// Writes the whole of RecordBuffer back at its record's place. A write that comes back short
// may have stopped inside a phone area, whatever error follows: `restore` puts the record as
// read back into RecordBuffer, which is written over what reached the file, and the run ends
// with the write's error. When that cannot be done the record is damaged: the screen and
// standard error name it.
template <typename Restore>
inline void WriteRecordMending(ProgramState& state, Restore restore) {
  uint32_t changed = 0;
  const int16_t error = TryWriteRecordBuffer(state, changed);
  if (error != 0) MendFailedWrite(state, restore, error, changed);
}

template <typename Restore>
void MendFailedWrite(ProgramState& state, Restore restore, int16_t error, uint32_t changed) {
  // A record that reached the file whole, or not at all, is whole: only a torn one is mended.
  if (changed > 0 && changed < static_cast<uint32_t>(state.RecordLength)) {
    restore();
    uint32_t restored = 0;
    TryWriteRecordBuffer(state, restored);
    if (restored < changed) {
      const Text notice =
          "Record " + std::to_string(state.RecordNumber) + " of ALLUSERS.DAT is damaged";
      ShowMessageOnRow(state, kNoticeRow, notice);
      state.host->dos->AddNote("zonefix: " + notice +
                               ": it was written in part and could not be put back");
    }
  }
  state.ServiceError = error;
  ReportServiceError(state);
}

// WriteRecordMending for a record whose first bytes as read `as_read` holds.
void WriteRecordBack(ProgramState& state, const uint8_t* as_read) {
  WriteRecordMending(state, [&] { RestorePhoneAreas(state, as_read); });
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
  entry.recordNumber = state.RecordNumber;
  entry.name = StoredText(state, kNameField);
  entry.city = StoredText(state, kCityField);
  entry.voiceBefore = StoredText(state, kVoiceField);
  entry.voiceAfter = PhoneAfter(state, entry.voiceBefore, state.VoiceMoved);
  entry.dataBefore = StoredText(state, kDataField);
  entry.dataAfter = PhoneAfter(state, entry.dataBefore, state.DataMoved);
  return entry;
}

// Lists the rewritten record in the report. A report that cannot take the line names the
// record on the screen and on standard error before its fault ends the run.
void ListRecord(ProgramState& state, const ReportEntry& entry) {
  try {
    state.Report->Add(entry);
  } catch (const platform::HostFault& fault) {
    const Text notice = "Record " + std::to_string(entry.recordNumber) +
                        " was rewritten but could not be listed in the report";
    ShowMessageOnRow(state, kNoticeRow, notice);
    state.host->dos->AddNote("zonefix: " + notice + ": " + fault.result().ErrorText());
    throw;
  }
}

}  // namespace

namespace {

// Puts NewAreaCode into the moving phones of the record in RecordBuffer, writes it back (a
// dry run writes nothing) and counts it. Out of line: the record loop's common path stays
// short.
[[gnu::noinline]] void RewriteMovedRecord(ProgramState& state, const PhoneMove& move,
                                          ShownRecord& shown) {
  if (!state.options.dry_run) {
    PutPhone(state, move, kVoiceField, state.VoiceMoved);
    PutPhone(state, move, kDataField, state.DataMoved);
    // The shown record's kept bytes hold the phones as read.
    WriteRecordBack(state, shown.kept());
  }
  ++state.RecordsFixed;
  shown.MarkFixed();
}

// RewriteMovedRecord, with the record listed in the report once it is written.
[[gnu::noinline]] void RewriteListedRecord(ProgramState& state, const PhoneMove& move,
                                           ShownRecord& shown) {
  const ReportEntry entry = ReportEntryOf(state);
  RewriteMovedRecord(state, move, shown);
  ListRecord(state, entry);
}

// RewriteRecord, with the shown values of the record left to `shown` to write. RecordBuffer
// holds a whole record: RecordLength is at least kShortestUserRecord, so every field lies
// inside it. FieldLength is left the data phone's length byte, as when each field is taken
// in turn.
[[gnu::always_inline]] inline void RewriteShownRecord(ProgramState& state, const PhoneMove& move,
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

}  // namespace

void UpdateAllRecords(ProgramState& state) {
  OpenUserFile(state);
  BackUpUserFile(state);
  state.RecordNumber = 0;
  {
    // The newest record's values reach the cells when the screen is next used or shown: on
    // a frame that is due, on any way out of the loop, and before anything else draws.
    ShownRecord shown(state);
    platform::Screen& screen = *state.host->screen;
    platform::StopSignal* const stop = state.host->stop;
    const DeferredWritesScope deferred(screen, shown);
    const PhoneMove move = PhoneMoveOf(state);
    for (;;) {
      platform::ThrowIfStopRequested(stop);
      // After the last record number the 16-bit number would wrap round to the header.
      if (state.RecordNumber == kMostUserFileRecords) break;
      ++state.RecordNumber;
      ReadRecord(state);
      if (state.EndOfFile == TRUE) break;
      if (state.SkipRecord == TRUE) continue;
      RewriteShownRecord(state, move, shown);
      screen.Present(platform::PresentReason::kProgress);
    }
  }
  if (!state.options.dry_run) CommitBoardFile(state);
  CloseBoardFile(state);
}

void WriteRecordOver(ProgramState& state, std::span<const uint8_t> as_read) {
  WriteRecordMending(
      state, [&] { std::memcpy(RecordBufferBytes(state), as_read.data(), as_read.size()); });
}

}  // namespace zonefix
