// What both I/O floors of the update do to a record, in the fewest instructions: the test
// for a live record, the phone move, and the reading of the moved-exchange list and of the
// header's record length.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "../tests/support/user_file_layout.h"

namespace floor_record {

using zonefix::testing::kDataField;
using zonefix::testing::kVoiceField;
constexpr int kPhoneArea = kVoiceField.area;  // bytes in a phone's text area

using MovedTable = std::array<bool, 1000>;

// The exchanges listed in the file at `path`, one number after another.
inline MovedTable ReadMoved(const char* path) {
  MovedTable moved{};
  std::ifstream list(path);
  for (int exchange; list >> exchange;) moved.at(exchange) = true;
  return moved;
}

// The record length the 16-byte `header` gives, or 0 when no user file could have it.
inline long RecordLength(const uint8_t* header) {
  constexpr std::size_t kLengthAt = zonefix::testing::kRecordLengthAt;
  const long length = header[kLengthAt] | header[kLengthAt + 1] << 8;
  if (length < long{zonefix::testing::kShortestRecord} || length > 32767) return 0;
  return length;
}

// True when the record is a live user: leading value 0 and a name.
inline bool IsLive(const uint8_t* record) {
  return std::memcmp(record + zonefix::testing::kLeadingAt, "\0\0\0\0", 4) == 0 &&
         record[zonefix::testing::kNameField.at] != 0;
}

// True when the phone at `length_at` starts with 714 and names a moved exchange; patches it.
inline bool MovePhone(uint8_t* record, std::size_t length_at, const MovedTable& moved) {
  if (record[length_at] > kPhoneArea) return false;
  uint8_t text[kPhoneArea];
  std::memset(text, ' ', sizeof text);
  std::memcpy(text, record + length_at + 1, record[length_at]);
  if (std::memcmp(text, "714", 3) != 0) return false;
  int exchange = 0;
  for (int i = 4; i < 7; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    exchange = exchange * 10 + (text[i] - '0');
  }
  if (!moved[exchange]) return false;
  std::memcpy(record + length_at + 1, "909", 3);
  return true;
}

// The user file and exchange list of a floor's command line (`name` FILE LIST), opened for
// reading and writing: its descriptor and record length, or false after saying why.
inline bool OpenBoard(int argc, char** argv, const char* name, MovedTable& moved, int& fd,
                      long& length) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ALLUSERS.DAT moved_exchanges.txt\n", name);
    return false;
  }
  moved = ReadMoved(argv[2]);
  fd = open(argv[1], O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::perror(argv[1]), false;
  uint8_t header[zonefix::testing::kHeaderSize] = {};
  if (pread(fd, header, sizeof header, 0) < 0) return std::perror("read"), false;
  length = RecordLength(header);
  if (length == 0) return std::fprintf(stderr, "bad record length\n"), false;
  return true;
}

// Moves both phones of `record`; true when either moved.
inline bool MovePhones(uint8_t* record, const MovedTable& moved) {
  const bool voice = MovePhone(record, kVoiceField.at, moved);
  const bool data = MovePhone(record, kDataField.at, moved);
  return voice || data;
}

}  // namespace floor_record
