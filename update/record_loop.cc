#include "update/record_loop.h"

#include <array>
#include <cstring>
#include <optional>

#include "dos/error_codes.h"
#include "errors/program_end.h"
#include "errors/shutdown.h"
#include "platform/console/screen.h"
#include "platform/console/stop_signal.h"
#include "platform/host.h"
#include "update/board_file.h"
#include "update/file_safety.h"
#include "update/record_fields.h"
#include "update/report.h"
#include "update/user_file.h"

namespace zonefix {

namespace {

// A length-prefixed field of the user record and where its value is shown.
struct UserField {
  int16_t position;  // 1-based position of the length byte
  int16_t maximum;   // longest text taken
  int row;           // screen row of its value, at column 35
};

constexpr UserField kName{5, 25, 11};
constexpr UserField kCity{31, 30, 13};
constexpr UserField kVoicePhone{77, 14, 15};
constexpr UserField kDataPhone{93, 14, 17};

constexpr int kValueColumn = 35;
constexpr int kRecordsReadRow = 19;
constexpr int kRecordsFixedRow = 21;
constexpr std::size_t kShownWidth = 35;
constexpr std::size_t kPhoneWidth = 14;

// Takes `field` from RecordBuffer: FieldLength and FieldText.
void TakeField(ProgramState& state, const UserField& field) {
  state.FieldPosition = field.position;
  state.FieldMaximum = field.maximum;
  ExtractField(state);
}

// Writes `value` at column 35 of `row`.
void ShowValue(ProgramState& state, int row, const Text& value) {
  state.host->screen->MoveCursor(row, kValueColumn);
  state.host->screen->WriteText(value);
}

// The value of a phone's characters 5 to 7 when they are three digits; -1 otherwise.
int16_t ExchangeOf(const Text& phone) {
  int16_t value = 0;
  for (std::size_t i = 4; i < 7; ++i) {
    const char c = phone[i];
    if (c < '0' || c > '9') return -1;
    value = static_cast<int16_t>(value * 10 + (c - '0'));
  }
  return value;
}

}  // namespace

int16_t MovePhone(ProgramState& state, Text& phone) {
  if (phone.compare(0, 3, state.OldAreaCode) != 0) return FALSE;
  state.Exchange = ExchangeOf(phone);
  if (state.Exchange < 0 || state.MovedExchange[state.Exchange] != TRUE) return FALSE;
  phone.replace(0, 3, state.NewAreaCode);
  return TRUE;
}

namespace {

// Puts `phone` into the text area after the length byte at `field`, unless that length byte
// is above 14: such a phone was never read, and its stored characters stay.
void PutPhone(ProgramState& state, const UserField& field, const Text& phone) {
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

// Writes the whole of RecordBuffer at its record's place; ByteCount gives the bytes written.
void WriteRecordBuffer(ProgramState& state) {
  SetRecordPosition(state);
  state.ByteCount = state.RecordLength;
  state.ServiceFunction = 1;
  TransferRecordBuffer(state);
}

// Writes the whole of RecordBuffer back at its record's place. A write cut short, as on a
// full disk, may have stopped inside a phone area: the record as read is written back over
// it, so that no record is left half-rewritten, and the short write fails like a DOS error.
void WriteRecordBack(ProgramState& state, const PhoneAreas& original) {
  WriteRecordBuffer(state);
  if (state.ByteCount < state.RecordLength) {
    RestorePhoneAreas(state, original);
    WriteRecordBuffer(state);
    state.ServiceError = dos::ServiceErrorFor(dos::kDiskFull);
    ReportServiceError(state);
  }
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

}  // namespace

void UpdateAllRecords(ProgramState& state) {
  OpenUserFile(state);
  BackUpUserFile(state);
  state.RecordNumber = 0;
  for (;;) {
    platform::ThrowIfStopRequested(state.host->stop);
    // After the last record number the 16-bit number would wrap round to the header.
    if (state.RecordNumber == kMostUserFileRecords) break;
    ++state.RecordNumber;
    ReadRecord(state);
    if (state.EndOfFile == TRUE) break;
    if (state.SkipRecord == TRUE) continue;
    state.ShownName.clear();
    state.ShownCity.clear();
    state.VoicePhone.clear();
    state.DataPhone.clear();
    RewriteRecord(state);
    state.host->screen->Present(platform::PresentReason::kProgress);
  }
  if (!state.options.dry_run) CommitBoardFile(state);
  CloseBoardFile(state);
}

void RewriteRecord(ProgramState& state) {
  TakeField(state, kName);
  if (state.FieldLength < 1) return;
  PadOrCutInto(state.ShownName, state.FieldText, kShownWidth);
  ShowValue(state, kName.row, state.ShownName);
  ++state.RecordsRead;
  ShowValue(state, kRecordsReadRow, CounterText(state.RecordsRead));

  TakeField(state, kCity);
  PadOrCutInto(state.ShownCity, state.FieldText, kShownWidth);
  ShowValue(state, kCity.row, state.ShownCity);
  TakeField(state, kVoicePhone);
  PadOrCutInto(state.VoicePhone, state.FieldText, kPhoneWidth);
  ShowValue(state, kVoicePhone.row, state.VoicePhone);
  TakeField(state, kDataPhone);
  PadOrCutInto(state.DataPhone, state.FieldText, kPhoneWidth);
  ShowValue(state, kDataPhone.row, state.DataPhone);

  state.VoiceMoved = MovePhone(state, state.VoicePhone);
  state.DataMoved = MovePhone(state, state.DataPhone);
  if (state.VoiceMoved != TRUE && state.DataMoved != TRUE) return;

  // A dry run counts the record as a real run would, and writes nothing.
  std::optional<ReportEntry> entry;
  if (state.Report != nullptr) entry = ReportEntryOf(state);
  if (!state.options.dry_run) {
    const PhoneAreas original = SavePhoneAreas(state);
    PutPhone(state, kVoicePhone, state.VoicePhone);
    PutPhone(state, kDataPhone, state.DataPhone);
    WriteRecordBack(state, original);
  }
  ++state.RecordsFixed;
  ShowValue(state, kRecordsFixedRow, CounterText(state.RecordsFixed));
  if (entry) state.Report->Add(*entry);
}

}  // namespace zonefix
