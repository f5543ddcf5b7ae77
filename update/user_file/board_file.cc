/*
 * Runs DOS file services on one open file at a time, passing arguments and results through
 * ProgramState. Opening stores the path and handle there, and the later steps use that handle
 * without taking a path. Callers set position, byte count and function before a transfer. A failed
 * service goes to ReportBoardFileError, which does not return, so the code after each check runs
 * only on success; OpenBoardFile alone leaves ServiceError to its caller.
 */
#include "update/user_file/board_file.h"

#include <string>

#include "dos/dos_machine.h"
#include "dos/error_codes.h"
#include "dos/services.h"
#include "errors/shutdown.h"
#include "platform/host.h"
#include "state/program_line.h"
#include "update/user_file/record_fields.h"

namespace zonefix {

namespace {

// How the line on standard error names each step, in the order of BoardFileStep; " N of"
// follows "reading record" and "writing record".
constexpr const char* kStepTexts[] = {
    "opening",        "finding the size of", "reading",          "reading the header of",
    "reading record", "writing record",      "flushing to disk", "closing",
};

// `step` as the line on standard error starts.
std::string StepText(const ProgramState& state, BoardFileStep step) {
  // The enum value is the index, so kStepTexts and BoardFileStep must keep the same order:
  // kReadRecord is 4 and picks "reading record", which becomes "reading record 12 of" when
  // RecordNumber is 12.
  const std::string text = kStepTexts[static_cast<int>(step)];
  if (step == BoardFileStep::kReadRecord || step == BoardFileStep::kWriteRecord) {
    return text + " " + std::to_string(state.RecordNumber) + " of";
  }
  return text;
}

}  // namespace

void ReportBoardFileError(ProgramState& state, dos::DosMachine& dos, BoardFileStep step) {
  dos::DosMachine& machine = dos;
  std::string line = StepText(state, step) + " " + Utf8FromCp437(state.BoardFilePath);
  if (const std::optional<std::string> host_path = machine.HostPath(state.BoardFilePath)) {
    line += " (" + *host_path + ")";
  }
  std::string reason = machine.HostReasonFor(state.ServiceError);
  // The host may have no reason of its own to give; the general meaning of the DOS code then keeps
  // the line from ending in an empty reason.
  if (reason.empty()) reason = dos::MeaningOf(state.ServiceError);
  SayOnErrorStream(
      state, line + ": " + reason + " (DOS error " + std::to_string(state.ServiceError) + ")");
  ReportServiceError(state);
}

void OpenBoardFile(ProgramState& state, dos::DosMachine& dos, const Text& path, int16_t mode) {
  state.ServiceFunction = mode;
  state.AccessMode = mode;
  state.FileAttribute = 0;
  state.FileHandle = 0;
  state.ServiceError = 0;
  // Kept even when the open fails, since ReportBoardFileError names the file from here.
  state.BoardFilePath = path;
  dos::DosOpen(dos, state.ServiceFunction, WithNul(path), state.AccessMode, state.FileAttribute,
               state.FileHandle, state.ServiceError);
}

void ReadFileStart(ProgramState& state, dos::DosMachine& dos, const Text& path, int16_t mode,
                   int16_t bytes) {
  BlankRecordBuffer(state, bytes);
  OpenBoardFile(state, dos, path, mode);
  if (state.ServiceError > 0) ReportBoardFileError(state, dos, BoardFileStep::kOpen);
  state.FilePosition = 0;
  RewindBoardFile(state, dos);
  // Set anew before the transfer, which overwrites it with the bytes moved.
  state.ByteCount = bytes;
  state.ServiceFunction = 0;
  TransferRecordBuffer(state, dos, BoardFileStep::kRead);
}

void RewindBoardFile(ProgramState& state, dos::DosMachine& dos) {
  dos::DosFileSize(dos, state.FileHandle, state.FileSize, state.ServiceError);
  if (state.ServiceError != 0) ReportBoardFileError(state, dos, BoardFileStep::kSize);
}

void TransferRecordBuffer(ProgramState& state, dos::DosMachine& dos, BoardFileStep step) {
  dos::DosReadWrite(dos, state.FileHandle, state.ServiceFunction, state.FilePosition,
                    dos::kOwnDataSegment, kRecordBufferOffset, state.ByteCount, state.ServiceError);
  if (state.ServiceError > 0) ReportBoardFileError(state, dos, step);
}

void CommitBoardFile(ProgramState& state, dos::DosMachine& dos) {
  dos::DosCommit(dos, state.FileHandle, state.ServiceError);
  if (state.ServiceError > 0) ReportBoardFileError(state, dos, BoardFileStep::kCommit);
}

void CloseBoardFile(ProgramState& state, dos::DosMachine& dos) {
  // Handle 0 stands for no open file, so closing twice, or after a close has succeeded, does
  // nothing.
  if (state.FileHandle == 0) return;
  state.ServiceFunction = 0;
  // Function 0 with an empty path makes this call a close of FileHandle.
  dos::DosOpen(dos, state.ServiceFunction, Text{}, state.AccessMode, state.FileAttribute,
               state.FileHandle, state.ServiceError);
  if (state.ServiceError > 0) ReportBoardFileError(state, dos, BoardFileStep::kClose);
  state.FileHandle = 0;
}

}  // namespace zonefix
