// Fuzzes the emulator config reader on arbitrary text. Each mount has a drive letter A to Y
// that no other mount has, a directory the host has and the line it came from; notes lie on
// lines of the text.
#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dosbox_config.h"
#include "fuzz_board.h"

using zonefix::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 8192) return -1;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Paths holding a "0" are missing, so that the fuzzer meets both answers.
  const auto place = [](const std::string& path) {
    return path.find('0') == std::string::npos ? zonefix::dos::MountPlace::kDirectory
                                               : zonefix::dos::MountPlace::kMissing;
  };
  const auto result = zonefix::dos::ParseDosboxMounts(text, "/conf", "/home/sysop", place);
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  std::bitset<26> letters;
  for (const zonefix::dos::DosboxMount& mount : result.mounts) {
    Require(mount.letter >= 'A' && mount.letter < 'Z', "a mount has no drive letter A to Y");
    Require(!letters.test(mount.letter - 'A'), "a drive letter is mounted twice");
    letters.set(mount.letter - 'A');
    Require(!mount.path.empty(), "a mount has an empty path");
    Require(mount.path.find('0') == std::string::npos, "a missing directory is mounted");
    Require(mount.line >= 1 && mount.line <= lines, "a mount has no line of the text");
  }
  for (const zonefix::dos::ConfigRemark& note : result.notes) {
    Require(note.line >= 1 && note.line <= lines, "a note has no line of the text");
  }
  return 0;
}
