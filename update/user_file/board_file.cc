#include "update/user_file/board_file.h"

#include "dos/dos_machine.h"
#include "dos/services.h"
#include "errors/shutdown.h"
#include "platform/host.h"
#include "update/user_file/record_fields.h"

namespace zonefix {

void OpenBoardFile(ProgramState& state, const Text& path, int16_t mode) {
  state.ServiceFunction = mode;
  state.AccessMode = mode;
  state.FileAttribute = 0;
  state.FileHandle = 0;
  state.ServiceError = 0;
  dos::DosOpen(*state.host->dos, state.ServiceFunction, WithNul(path), state.AccessMode,
               state.FileAttribute, state.FileHandle, state.ServiceError);
}

void ReadFileStart(ProgramState& state, const Text& path, int16_t mode, int16_t bytes) {
  BlankRecordBuffer(state, bytes);
  OpenBoardFile(state, path, mode);
  if (state.ServiceError > 0) ReportServiceError(state);
  state.FilePosition = 0;
  RewindBoardFile(state);
  state.ByteCount = bytes;
  state.ServiceFunction = 0;
  TransferRecordBuffer(state);
}

void RewindBoardFile(ProgramState& state) {
  dos::DosFileSize(*state.host->dos, state.FileHandle, state.FileSize, state.ServiceError);
  if (state.ServiceError != 0) ReportServiceError(state);
}

void TransferRecordBuffer(ProgramState& state) {
  dos::DosReadWrite(*state.host->dos, state.FileHandle, state.ServiceFunction, state.FilePosition,
                    dos::kOwnDataSegment, kRecordBufferOffset, state.ByteCount, state.ServiceError);
  if (state.ServiceError > 0) ReportServiceError(state);
}

void CommitBoardFile(ProgramState& state) {
  dos::DosCommit(*state.host->dos, state.FileHandle, state.ServiceError);
  if (state.ServiceError > 0) ReportServiceError(state);
}

void CloseBoardFile(ProgramState& state) {
  if (state.FileHandle == 0) return;
  state.ServiceFunction = 0;
  dos::DosOpen(*state.host->dos, state.ServiceFunction, Text{}, state.AccessMode,
               state.FileAttribute, state.FileHandle, state.ServiceError);
  if (state.ServiceError > 0) ReportServiceError(state);
  state.FileHandle = 0;
}

}  // namespace zonefix
