// The chunked I/O floor of the update: reads a user data file in pieces of about 1 MiB
// (whole records), and writes back each record whose phone moves with one pwrite as soon as
// it is found, with no screen at all.
// Usage: chunked_floor ALLUSERS.DAT moved_exchanges.txt; prints the records read and rewritten.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr long kChunkBytes = 1 << 20;
constexpr int kVoiceAt = 76;  // offset of the voice phone's length byte
constexpr int kDataAt = 92;   // offset of the data phone's length byte
constexpr int kArea = 14;     // bytes in a phone's text area

// True when the phone at `at` reads 714 and a moved exchange; its area code is then 909.
bool Move(uint8_t* record, int at, const std::array<bool, 1000>& moved) {
  if (record[at] > kArea) return false;
  uint8_t text[kArea];
  std::memset(text, ' ', sizeof text);
  std::memcpy(text, record + at + 1, record[at]);
  if (std::memcmp(text, "714", 3) != 0) return false;
  int exchange = 0;
  for (int i = 4; i < 7; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    exchange = exchange * 10 + (text[i] - '0');
  }
  if (!moved[exchange]) return false;
  std::memcpy(record + at + 1, "909", 3);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: chunked_floor ALLUSERS.DAT moved_exchanges.txt\n");
    return 2;
  }
  std::array<bool, 1000> moved{};
  std::ifstream list(argv[2]);
  for (int exchange; list >> exchange;) moved.at(exchange) = true;
  const int fd = open(argv[1], O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::perror(argv[1]), 1;
  uint8_t header[16] = {};
  if (pread(fd, header, sizeof header, 0) < 0) return std::perror("read"), 1;
  const long length = header[12] | header[13] << 8;
  if (length < 107 || length > 32767) return std::fprintf(stderr, "bad record length\n"), 1;

  const long perChunk = kChunkBytes / length;
  std::vector<uint8_t> chunk(static_cast<std::size_t>(perChunk * length));
  long read = 0, fixed = 0, number = 1;
  for (bool more = true; more && number <= 65535;) {
    const ssize_t got = pread(fd, chunk.data(), chunk.size(), number * length);
    if (got < 0) return std::perror("read"), 1;
    more = got == static_cast<ssize_t>(chunk.size());
    for (long i = 0; i < got / length && number <= 65535; ++i, ++number) {
      uint8_t* record = chunk.data() + i * length;
      if (std::memcmp(record, "\0\0\0\0", 4) != 0 || record[4] == 0) continue;
      ++read;
      const bool voice = Move(record, kVoiceAt, moved);
      const bool data = Move(record, kDataAt, moved);
      if (!voice && !data) continue;
      if (pwrite(fd, record, length, number * length) != length) return std::perror("write"), 1;
      ++fixed;
    }
    if (got % length != 0) break;
  }
  close(fd);
  std::printf("%ld %ld\n", read, fixed);
  return 0;
}
