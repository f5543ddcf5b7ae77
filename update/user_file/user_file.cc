#include "update/user_file/user_file.h"

#include <string>

#include "dos/dos_machine.h"
#include "dos/error_codes.h"
#include "dos/services.h"
#include "errors/program_end.h"
#include "errors/shutdown.h"
#include "platform/host.h"
#include "screen/message_rows.h"
#include "update/user_file/board_file.h"
#include "update/user_file/file_safety.h"
#include "update/user_file/record_fields.h"
#include "update/working_screen/working_screen.h"

namespace zonefix {

namespace {

constexpr int16_t kOpenReadOnly = 0;   // function code and access mode of a dry run
constexpr int16_t kOpenReadWrite = 2;  // function code and access mode of the update

// The refusal of a file with more records than RecordNumber can count.
Text TooManyRecords() {
  return Text(kUserFileName) + " holds more than " + std::to_string(kMostUserFileRecords) +
         " records";
}

// Why a header record length (WordValue) or file size rules the file out; empty when usable.
Text RefusalReason(int32_t record_length, uint32_t file_size) {
  if (record_length == 0) return Text(kUserFileName) + " header gives no record length";
  if (record_length < kShortestUserRecord) {
    return Text(kUserFileName) + " records of " + std::to_string(record_length) +
           " bytes are too short";
  }
  if (record_length > kLongestRecordLength) {
    return Text(kUserFileName) + " records of " + std::to_string(record_length) +
           " bytes are too long";
  }
  // The header is record 0, so a usable file holds at most one piece more than its records.
  if (file_size / static_cast<uint32_t>(record_length) > kMostUserFileRecords + 1) {
    return TooManyRecords();
  }
  return {};
}

}  // namespace

void OpenUserFile(ProgramState& state) {
  BlankRecordBuffer(state, kHeaderBytes);
  OpenBoardFile(state, state.UserFilePath, state.options.dry_run ? kOpenReadOnly : kOpenReadWrite);
  // The lock another process holds on the user file refuses the run as the file in use.
  if (state.ServiceError == dos::ServiceErrorFor(dos::kLockViolation)) RefuseUserFileInUse(state);
  if (state.ServiceError > 0) ReportServiceError(state);
  // Only a file on disk holds records at fixed places: a device or a pipe is refused before
  // anything is read from it.
  const dos::DosReply device =
      state.host->dos->DeviceInformation(static_cast<uint16_t>(state.FileHandle));
  if (!device.failed() && (device.value & dos::kDeviceInformationDevice) != 0) {
    RefuseRun(state, Text(kUserFileName) + " is not a disk file");
  }
  // A size beyond 32 bits (4 GiB or more) cannot be told: far more records than fit.
  dos::DosFileSize(*state.host->dos, state.FileHandle, state.FileSize, state.ServiceError);
  if (state.ServiceError == dos::ServiceErrorFor(dos::kSeekError)) {
    RefuseRun(state, TooManyRecords());
  }
  if (state.ServiceError != 0) ReportServiceError(state);
  state.FilePosition = 0;
  state.ByteCount = kHeaderBytes;
  state.ServiceFunction = 0;
  TransferRecordBuffer(state);

  state.FieldPosition = kRecordLengthPosition;
  ReadWord(state);
  const Text reason = RefusalReason(state.WordValue, state.FileSize);
  if (!reason.empty()) RefuseRun(state, reason);
  BlankRecordBuffer(state, static_cast<int16_t>(state.WordValue));
}

void SetRecordPosition(ProgramState& state) {
  state.FilePosition = static_cast<int32_t>(state.RecordNumber) * state.RecordLength;
  if (state.FilePosition == 0) RewindBoardFile(state);
}

void ReadRecord(ProgramState& state) {
  state.SkipRecord = FALSE;
  SetRecordPosition(state);
  state.ByteCount = state.RecordLength;
  state.ServiceFunction = 0;
  TransferRecordBuffer(state);
  if (state.RecordLength > state.ByteCount) {
    state.EndOfFile = TRUE;
    return;
  }
  if (LeadingValue(RecordBufferBytes(state)) != 0) state.SkipRecord = TRUE;
}

}  // namespace zonefix
