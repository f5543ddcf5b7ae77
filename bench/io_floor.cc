// The I/O floor of the update: reads every record of a user data file with one pread and
// writes back each record whose phone moves with one pwrite, with no screen at all.
// Usage: io_floor ALLUSERS.DAT moved_exchanges.txt; prints the records read and rewritten.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "floor_record.h"

int main(int argc, char** argv) {
  floor_record::MovedTable moved;
  int fd = -1;
  long length = 0;
  if (!floor_record::OpenBoard(argc, argv, "io_floor", moved, fd, length)) return 1;

  std::vector<uint8_t> record(length);
  long read = 0, fixed = 0;
  for (long number = 1; number <= 65535; ++number) {
    const off_t at = number * length;
    if (pread(fd, record.data(), length, at) != length) break;
    if (!floor_record::IsLive(record.data())) continue;
    ++read;
    if (!floor_record::MovePhones(record.data(), moved)) continue;
    if (pwrite(fd, record.data(), length, at) != length) return std::perror("write"), 1;
    ++fixed;
  }
  // Flushed before the end, as zonefix flushes the file before its closing message.
  if (fsync(fd) != 0) return std::perror("fsync"), 1;
  close(fd);
  std::printf("%ld %ld\n", read, fixed);
  return 0;
}
