#include "update/record_loop/record_write.h"

#include <algorithm>
#include <string>

#include "dos/dos_machine.h"
#include "dos/error_codes.h"
#include "dos/services.h"
#include "platform/console/stop_signal.h"
#include "platform/host.h"
#include "record/user_record.h"
#include "state/program_line.h"
#include "update/user_file/board_file.h"
#include "update/user_file/file_safety.h"
#include "update/user_file/user_file.h"
#include "update/working_screen/working_screen.h"

namespace zonefix {

namespace {

constexpr uint8_t kSeekFromCurrent = 1;  // DOS move-pointer method

// Writes the whole of RecordBuffer at its record's place without ending the run. Gives the
// write's ServiceError (295 for a write cut short without one, as on a full disk), 0 when
// all went, and in `written` the bytes that reached the file.
int16_t TryWriteRecordBuffer(ProgramState& state, dos::DosMachine& dos, uint32_t& written) {
  SetRecordPosition(state, dos);
  state.ByteCount = state.RecordLength;
  state.ServiceFunction = 1;
  dos::DosReadWrite(dos, state.FileHandle, state.ServiceFunction, state.FilePosition,
                    dos::kOwnDataSegment, kRecordBufferOffset, state.ByteCount, state.ServiceError);
  const int16_t error = state.ServiceError;
  // A write that went whole needs no look at where the handle stands.
  if (error <= 0 && state.ByteCount >= state.RecordLength) {
    written = static_cast<uint32_t>(state.RecordLength);
    return 0;
  }
  // The handle stands past the bytes written, also those written before an error.
  const dos::DosReply at =
      dos.MoveFilePointer(static_cast<uint16_t>(state.FileHandle), kSeekFromCurrent, 0);
  const uint32_t start = static_cast<uint32_t>(state.FilePosition);
  written = at.failed() || at.value < start ? static_cast<uint32_t>(state.RecordLength)
                                            : at.value - start;
  if (error > 0) return error;
  if (state.ByteCount < state.RecordLength) return dos::ServiceErrorFor(dos::kDiskFull);
  return 0;
}

// The rest of WriteRecordBack after a write that failed with `error` when `changed` bytes of
// the record had reached the file. Does not return.
[[noreturn]] void MendFailedWrite(ProgramState& state, dos::DosMachine& dos,
                                  std::span<const uint8_t> as_read, int16_t error,
                                  uint32_t changed) {
  // A record that reached the file whole, or not at all, is whole: only a torn one is mended.
  if (changed > 0 && changed < static_cast<uint32_t>(state.RecordLength)) {
    const std::size_t kept = std::min(as_read.size(), static_cast<std::size_t>(state.RecordLength));
    std::copy_n(as_read.begin(), kept, RecordBufferBytes(state));
    uint32_t restored = 0;
    TryWriteRecordBuffer(state, dos, restored);
    if (restored < changed) {
      const Text notice = "Record " + std::to_string(state.RecordNumber) + " of " +
                          Text(kUserFileName) + " is damaged";
      ShowNotice(state, notice);
      SayOnErrorStream(state, notice + ": it was written in part and could not be put back");
    }
  }
  state.ServiceError = error;
  ReportBoardFileError(state, dos, BoardFileStep::kWriteRecord);
}

}  // namespace

void WriteRecordBack(ProgramState& state, dos::DosMachine& dos, const SplitPlan& plan,
                     std::span<const uint8_t> as_read) {
  // Nothing is written before this first write: the backup holds the file as the run found it.
  if (state.BackupDue == TRUE) {
    BackUpUserFile(state, dos, plan);
    // The backup takes long: a stop that came while it was made ends the run before any write.
    platform::ThrowIfStopRequested(state.host->stop);
  }
  uint32_t changed = 0;
  const int16_t error = TryWriteRecordBuffer(state, dos, changed);
  if (error != 0) MendFailedWrite(state, dos, as_read, error, changed);
}

}  // namespace zonefix
