// The I/O floor of the update: reads every record of a user data file with one pread and
// writes back each record whose phone moves with one pwrite, with no screen at all.
// Usage: io_floor ALLUSERS.DAT moved_exchanges.txt; prints the records read and rewritten.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "../tests/support/user_file_layout.h"

namespace {

using zonefix::testing::kDataField;
using zonefix::testing::kVoiceField;
constexpr int kPhoneArea = kVoiceField.area;  // bytes in a phone's text area

// True when the phone at `lengthAt` starts with 714 and names a moved exchange; patches it.
bool MovePhone(uint8_t* record, std::size_t lengthAt, const std::array<bool, 1000>& moved) {
  if (record[lengthAt] > kPhoneArea) return false;
  uint8_t text[kPhoneArea];
  std::memset(text, ' ', sizeof text);
  std::memcpy(text, record + lengthAt + 1, record[lengthAt]);
  if (std::memcmp(text, "714", 3) != 0) return false;
  int exchange = 0;
  for (int i = 4; i < 7; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    exchange = exchange * 10 + (text[i] - '0');
  }
  if (!moved[exchange]) return false;
  std::memcpy(record + lengthAt + 1, "909", 3);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: io_floor ALLUSERS.DAT moved_exchanges.txt\n");
    return 2;
  }
  std::array<bool, 1000> moved{};
  std::ifstream list(argv[2]);
  for (int exchange; list >> exchange;) moved.at(exchange) = true;

  const int fd = open(argv[1], O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::perror(argv[1]), 1;
  uint8_t header[zonefix::testing::kHeaderSize] = {};
  if (pread(fd, header, sizeof header, 0) < 0) return std::perror("read"), 1;
  constexpr std::size_t kLengthAt = zonefix::testing::kRecordLengthAt;
  const long length = header[kLengthAt] | header[kLengthAt + 1] << 8;
  if (length < long{zonefix::testing::kShortestRecord} || length > 32767)
    return std::fprintf(stderr, "bad record length\n"), 1;

  std::vector<uint8_t> record(length);
  long read = 0, fixed = 0;
  for (long number = 1; number <= 65535; ++number) {
    const off_t at = number * length;
    if (pread(fd, record.data(), length, at) != length) break;
    const uint8_t* leading = record.data() + zonefix::testing::kLeadingAt;
    if (std::memcmp(leading, "\0\0\0\0", 4) != 0 || record[zonefix::testing::kNameField.at] == 0) {
      continue;
    }
    ++read;
    const bool voice = MovePhone(record.data(), kVoiceField.at, moved);
    const bool data = MovePhone(record.data(), kDataField.at, moved);
    if (!voice && !data) continue;
    if (pwrite(fd, record.data(), length, at) != length) return std::perror("write"), 1;
    ++fixed;
  }
  close(fd);
  std::printf("%ld %ld\n", read, fixed);
  return 0;
}
