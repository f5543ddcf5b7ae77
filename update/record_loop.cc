#include "update/record_loop.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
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
#include "update/file_safety.h"
#include "update/record_fields.h"
#include "update/report.h"
#include "update/shown_record.h"
#include "update/user_file.h"

namespace zonefix {

namespace {

// A length-prefixed field of the user record and where its value is shown.
struct UserField {
  int16_t position;  // 1-based position of the length byte
  int16_t maximum;   // longest text taken
};

constexpr UserField kName{5, 25};
constexpr UserField kCity{31, 30};
constexpr UserField kVoicePhone{77, 14};
constexpr UserField kDataPhone{93, 14};

constexpr std::size_t kPhoneWidth = 14;
constexpr int kNoticeRow = 18;           // free on the working screen, kept by the reports
constexpr uint8_t kSeekFromCurrent = 1;  // DOS move-pointer method

// Takes `field` from RecordBuffer: FieldLength and FieldText.
void TakeField(ProgramState& state, const UserField& field) {
  state.FieldPosition = field.position;
  state.FieldMaximum = field.maximum;
  ExtractField(state);
}

// Sets `shown` to `field`'s text from RecordBuffer, padded or cut; the field's length byte
// goes to FieldLength.
template <std::size_t Width>
inline void SetShown(ProgramState& state, const UserField& field, PaddedText<Width>& shown) {
  // The text starts after the length byte; the fields lie so near the start of the data
  // segment that the blocks read from there are always inside it.
  static_assert(kRecordBufferOffset + kDataPhone.position + PaddedText<35>::kBlockWidth <=
                kDataSegmentSize);
  const FieldInPlace taken = FieldAt(state, field.position, field.maximum);
  state.FieldLength = taken.length;
  shown.SetFromReadable(reinterpret_cast<const char*>(RecordBufferBytes(state)) + field.position,
                        taken.text.size());
}

// The value of a phone's characters 5 to 7 when they are three digits; -1 otherwise.
int16_t ExchangeOf(std::string_view phone) {
  int16_t value = 0;
  for (std::size_t i = 4; i < 7; ++i) {
    const char c = phone[i];
    if (c < '0' || c > '9') return -1;
    value = static_cast<int16_t>(value * 10 + (c - '0'));
  }
  return value;
}

}  // namespace

int16_t MovePhone(ProgramState& state, PhoneText& phone) {
  // The first three characters equal OldAreaCode: it is three characters long and they match.
  const Text& old = state.OldAreaCode;
  if (old.size() != 3 || std::memcmp(phone.data(), old.data(), 3) != 0) return FALSE;
  state.Exchange = ExchangeOf(phone.view());
  if (state.Exchange < 0 || state.MovedExchange[state.Exchange] != TRUE) return FALSE;
  const Text& code = state.NewAreaCode;
  if (code.size() >= 3) {
    std::memcpy(phone.data(), code.data(), 3);
  } else {
    std::memcpy(phone.data(), code.data(), code.size());
  }
  return TRUE;
}

namespace {

// Puts `phone` into the text area after the length byte at `field`, unless that length byte
// is above 14: such a phone was never read, and its stored characters stay.
void PutPhone(ProgramState& state, const UserField& field, std::string_view phone) {
  uint8_t* lengthByte = RecordBufferBytes(state) + field.position - 1;
  if (*lengthByte > field.maximum) return;
  std::memcpy(lengthByte + 1, phone.data(), kPhoneWidth);
}

// The two phone text areas of RecordBuffer as read, kept to undo a write cut short.
struct PhoneAreas {
  std::array<uint8_t, kPhoneWidth> voice;  // text area after the voice phone's length byte
  std::array<uint8_t, kPhoneWidth> data;   // text area after the data phone's length byte
};

// Copies the text areas of both phones out of RecordBuffer, or back into it.
PhoneAreas SavePhoneAreas(ProgramState& state) {
  PhoneAreas areas;
  std::memcpy(areas.voice.data(), RecordBufferBytes(state) + kVoicePhone.position, kPhoneWidth);
  std::memcpy(areas.data.data(), RecordBufferBytes(state) + kDataPhone.position, kPhoneWidth);
  return areas;
}
void RestorePhoneAreas(ProgramState& state, const PhoneAreas& areas) {
  std::memcpy(RecordBufferBytes(state) + kVoicePhone.position, areas.voice.data(), kPhoneWidth);
  std::memcpy(RecordBufferBytes(state) + kDataPhone.position, areas.data.data(), kPhoneWidth);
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

// Writes the whole of RecordBuffer back at its record's place. A write that comes back short
// may have stopped inside a phone area, whatever error follows: `restore` puts the record as
// read back into RecordBuffer, which is written over what reached the file, and the run ends
// with the write's error. When that cannot be done the record is damaged: the screen and
// standard error name it.
template <typename Restore>
void WriteRecordMending(ProgramState& state, Restore restore) {
  uint32_t changed = 0;
  const int16_t error = TryWriteRecordBuffer(state, changed);
  if (error == 0) return;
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

// WriteRecordMending for a record whose phone areas `original` held as read.
void WriteRecordBack(ProgramState& state, const PhoneAreas& original) {
  WriteRecordMending(state, [&] { RestorePhoneAreas(state, original); });
}

// The text of `field` as stored in RecordBuffer; empty when its length byte is 0 or too large.
Text StoredText(ProgramState& state, const UserField& field) {
  TakeField(state, field);
  return state.FieldText;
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
  entry.name = StoredText(state, kName);
  entry.city = StoredText(state, kCity);
  entry.voiceBefore = StoredText(state, kVoicePhone);
  entry.voiceAfter = PhoneAfter(state, entry.voiceBefore, state.VoiceMoved);
  entry.dataBefore = StoredText(state, kDataPhone);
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

// RewriteRecord, with the shown values of the record left to `shown` to write.
void RewriteShownRecord(ProgramState& state, ShownRecord& shown) {
  // The shown values are fixed arrays set from RecordBuffer in place: a record costs no
  // allocation and no copy of its fields beyond them.
  // A record without a name is skipped before anything of it is shown.
  if (FieldAt(state, kName.position, kName.maximum).length < 1) {
    state.FieldLength = 0;
    return;
  }
  SetShown(state, kName, state.ShownName);
  ++state.RecordsRead;
  SetShown(state, kCity, state.ShownCity);
  SetShown(state, kVoicePhone, state.VoicePhone);
  SetShown(state, kDataPhone, state.DataPhone);
  shown.MarkShown();

  // The phones move in copies: the shown ones stay as read.
  PhoneText voice = state.VoicePhone;
  PhoneText data = state.DataPhone;
  state.VoiceMoved = MovePhone(state, voice);
  state.DataMoved = MovePhone(state, data);
  if (state.VoiceMoved != TRUE && state.DataMoved != TRUE) return;

  // A dry run counts the record as a real run would, and writes nothing.
  std::optional<ReportEntry> entry;
  if (state.Report != nullptr) entry = ReportEntryOf(state);
  if (!state.options.dry_run) {
    const PhoneAreas original = SavePhoneAreas(state);
    PutPhone(state, kVoicePhone, voice.view());
    PutPhone(state, kDataPhone, data.view());
    WriteRecordBack(state, original);
  }
  ++state.RecordsFixed;
  shown.MarkFixed();
  if (entry) ListRecord(state, *entry);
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
    const DeferredWritesScope deferred(*state.host->screen, shown);
    for (;;) {
      platform::ThrowIfStopRequested(state.host->stop);
      // After the last record number the 16-bit number would wrap round to the header.
      if (state.RecordNumber == kMostUserFileRecords) break;
      ++state.RecordNumber;
      ReadRecord(state);
      if (state.EndOfFile == TRUE) break;
      if (state.SkipRecord == TRUE) continue;
      RewriteShownRecord(state, shown);
      state.host->screen->Present(platform::PresentReason::kProgress);
    }
  }
  if (!state.options.dry_run) CommitBoardFile(state);
  CloseBoardFile(state);
}

void RewriteRecord(ProgramState& state) {
  ShownRecord shown(state);
  const DeferredWritesScope deferred(*state.host->screen, shown);
  RewriteShownRecord(state, shown);
}

void WriteRecordOver(ProgramState& state, std::span<const uint8_t> as_read) {
  WriteRecordMending(
      state, [&] { std::memcpy(RecordBufferBytes(state), as_read.data(), as_read.size()); });
}

}  // namespace zonefix
