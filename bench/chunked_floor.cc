// The chunked I/O floor of the update: reads a user data file in pieces of about 1 MiB
// (whole records), and writes back each record whose phone moves with one pwrite as soon as
// it is found, with no screen at all.
// Usage: chunked_floor ALLUSERS.DAT moved_exchanges.txt; prints the records read and rewritten.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "floor_record.h"

namespace {

constexpr long kChunkBytes = 1 << 20;

}  // namespace

int main(int argc, char** argv) {
  floor_record::MovedTable moved;
  int fd = -1;
  long length = 0;
  if (!floor_record::OpenBoard(argc, argv, "chunked_floor", moved, fd, length)) return 1;

  const long per_chunk = kChunkBytes / length;
  std::vector<uint8_t> chunk(static_cast<std::size_t>(per_chunk * length));
  long read = 0, fixed = 0, number = 1;
  for (bool more = true; more && number <= 65535;) {
    const ssize_t got = pread(fd, chunk.data(), chunk.size(), number * length);
    if (got < 0) return std::perror("read"), 1;
    more = got == static_cast<ssize_t>(chunk.size());
    for (long i = 0; i < got / length && number <= 65535; ++i, ++number) {
      uint8_t* record = chunk.data() + i * length;
      if (!floor_record::IsLive(record)) continue;
      ++read;
      if (!floor_record::MovePhones(record, moved)) continue;
      if (pwrite(fd, record, length, number * length) != length) return std::perror("write"), 1;
      ++fixed;
    }
    if (got % length != 0) break;
  }
  // Flushed before the end, as zonefix flushes the file before its closing message.
  if (fsync(fd) != 0) return std::perror("fsync"), 1;
  close(fd);
  std::printf("%ld %ld\n", read, fixed);
  return 0;
}
