// DosOpen, DosFileSize, DosReadWrite, DosCommit, DosClose and DosCountFiles.
#include <array>

#include "dos/dos_machine.h"
#include "dos/name_resolver.h"
#include "dos/service_frame.h"
#include "dos/services.h"

namespace zonefix::dos {
namespace {

constexpr uint8_t kSeekFromStart = 0;
constexpr uint8_t kSeekFromEnd = 2;
constexpr uint16_t kCountFilesAttribute = 0xF7;  // every entry but a volume label
constexpr std::size_t kBlockHeaderSize = 7;
constexpr uint8_t kBlockHeaderMarker = 0xFD;

// The 7-byte header that codes 10 and 11 keep in front of a block.
std::array<uint8_t, kBlockHeaderSize> BlockHeader(uint16_t segment, uint16_t offset,
                                                  uint16_t count) {
  return {kBlockHeaderMarker,
          static_cast<uint8_t>(segment & 0xFF),
          static_cast<uint8_t>(segment >> 8),
          static_cast<uint8_t>(offset & 0xFF),
          static_cast<uint8_t>(offset >> 8),
          static_cast<uint8_t>(count & 0xFF),
          static_cast<uint8_t>(count >> 8)};
}

// Opens or creates the file for DosOpen's codes 0 to 3; the error of the first failing call.
int16_t OpenByCode(DosMachine& dos, uint16_t code, std::string_view name, int16_t access_mode,
                   int16_t attribute, int16_t& handle) {
  const DosReply opened = code == 1 ? dos.CreateFile(name, static_cast<uint16_t>(attribute))
                                    : dos.OpenFile(name, static_cast<uint8_t>(access_mode & 0xFF));
  if (const int16_t error = dos.DosCallResult(opened); error != kServiceOk) return error;
  handle = static_cast<int16_t>(opened.value);
  if (code != 3) return kServiceOk;
  // Code 3: stand on the last byte, so that the next write replaces it.
  const uint16_t opening = static_cast<uint16_t>(handle);
  const DosReply end = dos.MoveFilePointer(opening, kSeekFromEnd, 0);
  if (const int16_t error = dos.DosCallResult(end); error != kServiceOk) return error;
  if (end.value == 0) return kServiceOk;
  return dos.DosCallResult(dos.MoveFilePointer(opening, kSeekFromStart, end.value - 1));
}

// The transfer of DosReadWrite once its code is known good; the error it ends with.
int16_t Transfer(DosMachine& dos, uint16_t handle, uint16_t code, uint32_t position,
                 uint16_t segment, uint16_t offset, int16_t& count) {
  const uint16_t wanted = static_cast<uint16_t>(count);
  const std::optional<std::span<uint8_t>> buffer = dos.Memory(segment, offset, wanted);
  if (!buffer) return dos.DosCallResult(DosReply{kInvalidMemoryBlock, 0});
  if (position != 0) {
    const DosReply moved = dos.MoveFilePointer(handle, kSeekFromStart, position);
    if (const int16_t error = dos.DosCallResult(moved); error != kServiceOk) return error;
  }
  const bool reading = code == 0 || code == 10;
  if (code == 10 || code == 11) {
    std::array<uint8_t, kBlockHeaderSize> header =
        BlockHeader(segment == kOwnDataSegment ? kDataSegmentNumber : segment, offset, wanted);
    const DosReply moved = reading ? dos.ReadFile(handle, header.data(), kBlockHeaderSize)
                                   : dos.WriteFile(handle, header.data(), kBlockHeaderSize);
    if (const int16_t error = dos.DosCallResult(moved); error != kServiceOk) return error;
  }
  const DosReply moved = reading ? dos.ReadFile(handle, buffer->data(), wanted)
                                 : dos.WriteFile(handle, buffer->data(), wanted);
  if (const int16_t error = dos.DosCallResult(moved); error != kServiceOk) return error;
  count = static_cast<int16_t>(moved.value);
  return kServiceOk;
}

}  // namespace

void DosOpen(DosMachine& dos, int16_t& function, const Text& name, int16_t& access_mode,
             int16_t& attribute, int16_t& handle, int16_t& error) {
  FramedService frame(dos);
  if (name.empty()) {
    error = dos.DosCallResult(dos.CloseFile(static_cast<uint16_t>(handle)));
    return;
  }
  const uint16_t code = static_cast<uint16_t>(function);
  if (code > 3) {
    error = kBadOpenFunction;
    return;
  }
  error = OpenByCode(dos, code, DosNameOf(name), access_mode, attribute, handle);
}

void DosFileSize(DosMachine& dos, int16_t& handle, uint32_t& size, int16_t& error) {
  FramedService frame(dos);
  const uint16_t file = static_cast<uint16_t>(handle);
  const DosReply end = dos.MoveFilePointer(file, kSeekFromEnd, 0);
  error = dos.DosCallResult(end);
  if (error != kServiceOk) return;
  size = end.value;
  error = dos.DosCallResult(dos.MoveFilePointer(file, kSeekFromStart, 0));
}

void DosTransferInFrame(DosMachine& dos, uint16_t handle, uint16_t code, uint32_t position,
                        uint16_t segment, uint16_t offset, int16_t& count, int16_t& error) {
  FramedService frame(dos);
  if (code != 0 && code != 1 && code != 10 && code != 11) {
    error = kBadTransferFunction;
    return;
  }
  error = Transfer(dos, handle, code, position, segment, offset, count);
}

void DosCommit(DosMachine& dos, int16_t& handle, int16_t& error) {
  FramedService frame(dos);
  error = dos.DosCallResult(dos.CommitFile(static_cast<uint16_t>(handle)));
}

// Outside the frame a device fault meets whatever critical-error handler is in force; with
// none (the usual case between services) the call simply fails with its DOS error number.
void DosClose(DosMachine& dos, int16_t& handle, int16_t& result) {
  result = 0;
  const DosReply closed = dos.CloseFile(static_cast<uint16_t>(handle));
  if (closed.failed()) result = closed.error;
}

// Like DosClose, runs outside the frame: a device fault simply ends the matches.
void DosCountFiles(DosMachine& dos, const Text& pattern, int16_t& count) {
  SearchRecord& record = dos.count_files_record();
  int16_t found = 0;
  DosReply search = dos.FindFirst(DosNameOf(pattern), kCountFilesAttribute, record);
  while (!search.failed()) {
    ++found;
    search = dos.FindNext(record);
  }
  count = found;
}

}  // namespace zonefix::dos
