// The DOS services the program calls, each with its parameters in a fixed order: the DOS
// machine first, then references to the caller's variables, function code first and the
// error output last.
#pragma once

#include <cstdint>

#include "dos/dos_machine.h"
#include "state/text.h"

namespace zonefix::dos {

// Opens (codes 0, 2, 3), creates (1) or, with an empty name, closes a file by handle.
void DosOpen(DosMachine& dos, int16_t& function, const Text& name, int16_t& access_mode,
             int16_t& attribute, int16_t& handle, int16_t& error);

// Gives the file's size and rewinds it to its start.
void DosFileSize(DosMachine& dos, int16_t& handle, uint32_t& size, int16_t& error);

// DosReadWrite's every case but a record's read or write (code 0 or 1 at a position other
// than 0), which DosReadWrite serves inline: every record of the update loop takes that one.
void DosTransferInFrame(DosMachine& dos, uint16_t handle, uint16_t code, uint32_t position,
                        uint16_t segment, uint16_t offset, int16_t& count, int16_t& error);

// Reads (0, 10) or writes (1, 11) a block at a position; position 0 keeps the current one.
// The buffer is `offset` within `segment` (FFFFh: the program's data segment).
// Shaped for speed (a record's transfer inline): see the Budgets of ARCHITECTURE.md.
inline void DosReadWrite(DosMachine& dos, int16_t& handle, int16_t& function, int32_t& position,
                         uint16_t segment, uint16_t offset, int16_t& count, int16_t& error) {
  const uint16_t code = static_cast<uint16_t>(function);
  const uint32_t at = static_cast<uint32_t>(position);
  if (code > 1 || at == 0) [[unlikely]] {
    DosTransferInFrame(dos, static_cast<uint16_t>(handle), code, at, segment, offset, count, error);
    return;
  }
  // A record's read or write: the move and the transfer with one look-up of the handle.
  FramedService frame(dos);
  const uint16_t wanted = static_cast<uint16_t>(count);
  const std::optional<std::span<uint8_t>> buffer = dos.Memory(segment, offset, wanted);
  if (!buffer) [[unlikely]] {
    error = dos.DosCallResult(DosReply{kInvalidMemoryBlock, 0});
    return;
  }
  const uint16_t file = static_cast<uint16_t>(handle);
  const DosReply moved = code == 0 ? dos.ReadFileAt(file, at, buffer->data(), wanted)
                                   : dos.WriteFileAt(file, at, buffer->data(), wanted);
  error = dos.DosCallResult(moved);
  if (error == kServiceOk) count = static_cast<int16_t>(moved.value);
}

// Flushes the handle's file to disk (DOS commit file).
void DosCommit(DosMachine& dos, int16_t& handle, int16_t& error);

// Closes a handle without the service frame; `result` is 0 or the plain DOS error number.
void DosClose(DosMachine& dos, int16_t& handle, int16_t& result);

// Counts the directory entries matching a name (wildcards allowed in its last part).
void DosCountFiles(DosMachine& dos, const Text& pattern, int16_t& count);

// Gets the current directory (1), changes (2), makes (3) or removes (4) a directory.
void DosDirectory(DosMachine& dos, int16_t& function, int16_t& drive, Text& text, int16_t& error);

// Finds the directory holding `name`: the name by itself, then each PATH entry.
void DosSearchPath(DosMachine& dos, const Text& name, int16_t& attribute, Text& result,
                   int16_t& error);

// Gives the DOS version as major x 100 + minor.
void DosVersion(DosMachine& dos, int16_t& version);

}  // namespace zonefix::dos
