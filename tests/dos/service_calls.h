// The DOS services called the way the program calls them: on machine `dos`, with
// ProgramState's fields. Results are left in those fields.
#pragma once

#include <algorithm>
#include <string>

#include "dos/dos_machine.h"
#include "dos/services.h"
#include "state/program_state.h"

namespace zonefix::testing {

// DosOpen of `name` (byte 0 appended) after clearing FileHandle and ServiceError.
inline void CallOpen(dos::DosMachine& dos, ProgramState& s, int16_t code, const std::string& name,
                     int16_t mode = 2) {
  s.ServiceFunction = code;
  s.AccessMode = mode;
  s.FileAttribute = 0;
  s.FileHandle = 0;
  s.ServiceError = 0;
  dos::DosOpen(dos, s.ServiceFunction, WithNul(name), s.AccessMode, s.FileAttribute, s.FileHandle,
               s.ServiceError);
}

// DosOpen with an empty name and `code`: closes FileHandle.
inline void CallCloseByOpen(dos::DosMachine& dos, ProgramState& s, int16_t code = 0) {
  s.ServiceFunction = code;
  dos::DosOpen(dos, s.ServiceFunction, Text(), s.AccessMode, s.FileAttribute, s.FileHandle,
               s.ServiceError);
}

// DosFileSize on FileHandle.
inline void CallFileSize(dos::DosMachine& dos, ProgramState& s) {
  dos::DosFileSize(dos, s.FileHandle, s.FileSize, s.ServiceError);
}

// DosReadWrite on FileHandle with RecordBuffer, or with another buffer address.
inline void CallReadWrite(dos::DosMachine& dos, ProgramState& s, int16_t code, int32_t position,
                          int16_t count, uint16_t segment = dos::kOwnDataSegment,
                          uint16_t offset = kRecordBufferOffset) {
  s.ServiceFunction = code;
  s.FilePosition = position;
  s.ByteCount = count;
  dos::DosReadWrite(dos, s.FileHandle, s.ServiceFunction, s.FilePosition, segment, offset,
                    s.ByteCount, s.ServiceError);
}

// The first `count` bytes of RecordBuffer.
inline std::string BufferBytes(const ProgramState& s, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(RecordBufferBytes(s)), count);
}

// Puts `bytes` at the start of RecordBuffer.
inline void FillBuffer(ProgramState& s, const std::string& bytes) {
  std::copy(bytes.begin(), bytes.end(), RecordBufferBytes(s));
}

}  // namespace zonefix::testing
