// The DOS calls shared by both board files: open, rewind, block transfer through
// RecordBuffer and close, each but the open ending the program through ReportBoardFileError
// on failure.
#pragma once

#include "dos/dos_machine.h"
#include "state/program_state.h"

namespace zonefix {

// What a board file service was doing, as the line on standard error names it.
enum class BoardFileStep {
  kOpen,         // "opening"
  kSize,         // "finding the size of"
  kRead,         // "reading"
  kReadHeader,   // "reading the header of"
  kReadRecord,   // "reading record N of"
  kWriteRecord,  // "writing record N of"
  kCommit,       // "flushing to disk"
  kClose,        // "closing"
};

// Ends the run on the failed service of `step` on BoardFilePath: standard error gets the
// step, the DOS path, its host path, the host's reason (or the DOS meaning of ServiceError)
// and "(DOS error N)"; then ReportServiceError. Does not return.
[[noreturn]] void ReportBoardFileError(ProgramState& state, dos::DosMachine& dos,
                                       BoardFileStep step);

// Opens the existing file `path` with `mode` as both function code and access mode (no
// sharing flags); FileHandle gets its handle, BoardFilePath `path` and ServiceError the
// outcome, which the caller judges.
void OpenBoardFile(ProgramState& state, dos::DosMachine& dos, const Text& path, int16_t mode);

// Opens `path` as OpenBoardFile does, ending the run through ReportBoardFileError when that
// fails, and reads its first `bytes` bytes into RecordBuffer,
// which is first set to that many blanks: a shorter file leaves the rest blank.
void ReadFileStart(ProgramState& state, dos::DosMachine& dos, const Text& path, int16_t mode,
                   int16_t bytes);

// Puts the open file at its start with DosFileSize, which also gives FileSize.
void RewindBoardFile(ProgramState& state, dos::DosMachine& dos);

// Transfers ByteCount bytes between the file at FilePosition and RecordBuffer, by
// ServiceFunction (0 read, 1 write); ByteCount then gives the bytes moved. A failure is
// named as `step`.
void TransferRecordBuffer(ProgramState& state, dos::DosMachine& dos, BoardFileStep step);

// Flushes the open file to disk with DosCommit.
void CommitBoardFile(ProgramState& state, dos::DosMachine& dos);

// Closes the open file, if any, with the close form of DosOpen and sets FileHandle to 0.
void CloseBoardFile(ProgramState& state, dos::DosMachine& dos);

}  // namespace zonefix
