#include "update/user_file/user_file.h"

#include <string>

#include "dos/dos_machine.h"
#include "dos/error_codes.h"
#include "dos/services.h"
#include "errors/run_end.h"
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

// Why a header record length (WordValue) or file size rules the file out; kRunning when usable.
RunEnd RefusalOf(int32_t record_length, uint32_t file_size) {
  if (record_length == 0) return RunEnd::kNoRecordLength;
  if (record_length < kShortestUserRecord) return RunEnd::kRecordsTooShort;
  if (record_length > kLongestRecordLength) return RunEnd::kRecordsTooLong;
  // The header is record 0, so a usable file holds at most one piece more than its records.
  if (file_size / static_cast<uint32_t>(record_length) > kMostUserFileRecords + 1) {
    return RunEnd::kTooManyRecords;
  }
  return RunEnd::kRunning;
}

}  // namespace

void OpenUserFile(ProgramState& state, dos::DosMachine& dos) {
  BlankRecordBuffer(state, kHeaderBytes);
  OpenBoardFile(state, dos, state.UserFilePath,
                state.options.dry_run ? kOpenReadOnly : kOpenReadWrite);
  // The lock another process holds on the user file refuses the run as the file in use.
  if (state.ServiceError == dos::ServiceErrorFor(dos::kLockViolation))
    RefuseUserFileInUse(state, dos);
  if (state.ServiceError > 0) ReportBoardFileError(state, dos, BoardFileStep::kOpen);
  // Only a file on disk holds records at fixed places: a device or a pipe is refused before
  // anything is read from it.
  const dos::DosReply device = dos.DeviceInformation(static_cast<uint16_t>(state.FileHandle));
  if (!device.failed() && (device.value & dos::kDeviceInformationDevice) != 0) {
    RefuseRun(state, RunEnd::kNotDiskFile);
  }
  // A size beyond 32 bits (4 GiB or more) cannot be told: far more records than fit.
  dos::DosFileSize(dos, state.FileHandle, state.FileSize, state.ServiceError);
  if (state.ServiceError == dos::ServiceErrorFor(dos::kSeekError)) {
    RefuseRun(state, RunEnd::kTooManyRecords, std::to_string(kMostUserFileRecords));
  }
  if (state.ServiceError != 0) ReportBoardFileError(state, dos, BoardFileStep::kSize);
  state.FilePosition = 0;
  state.ByteCount = kHeaderBytes;
  state.ServiceFunction = 0;
  TransferRecordBuffer(state, dos, BoardFileStep::kReadHeader);

  state.FieldPosition = kRecordLengthPosition;
  ReadWord(state);
  const RunEnd refusal = RefusalOf(state.WordValue, state.FileSize);
  if (refusal == RunEnd::kTooManyRecords) {
    RefuseRun(state, refusal, std::to_string(kMostUserFileRecords));
  }
  if (refusal != RunEnd::kRunning) RefuseRun(state, refusal, std::to_string(state.WordValue));
  BlankRecordBuffer(state, static_cast<int16_t>(state.WordValue));
}

void SetRecordPosition(ProgramState& state, dos::DosMachine& dos) {
  state.FilePosition = static_cast<int32_t>(state.RecordNumber) * state.RecordLength;
  if (state.FilePosition == 0) RewindBoardFile(state, dos);
}

void ReadRecord(ProgramState& state, dos::DosMachine& dos) {
  state.SkipRecord = FALSE;
  SetRecordPosition(state, dos);
  state.ByteCount = state.RecordLength;
  state.ServiceFunction = 0;
  TransferRecordBuffer(state, dos, BoardFileStep::kReadRecord);
  if (state.RecordLength > state.ByteCount) {
    state.EndOfFile = TRUE;
    return;
  }
  if (LeadingValue(RecordBufferBytes(state)) != 0) state.SkipRecord = TRUE;
}

}  // namespace zonefix
