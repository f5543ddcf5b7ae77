// The DOS machine over the real POSIX file system and environment, as main builds it.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "dos/dos_machine.h"
#include "dos/services.h"
#include "platform/files/posix_environment.h"
#include "platform/files/posix_file_system.h"

namespace zonefix::dos {
namespace {

TEST(RealHostDrivesTest, DriveCIsTheHostRootHoldingTheWorkingDirectory) {
  // Any ZONEFIX_DRIVE_ variable from A to Z, even one set to an empty value, skips the test,
  // because the drive and path expected below hold only for a machine with no drives mapped.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (std::getenv((std::string("ZONEFIX_DRIVE_") + letter).c_str()) != nullptr) {
      GTEST_SKIP() << "drives are mapped in this environment";
    }
  }
  std::array<uint8_t, 64> memory{};
  platform::PosixFileSystem files;
  platform::PosixEnvironment environment;
  DosMachine machine(files, environment, memory);
  // relative_path drops the leading slash and the loop turns the others round, so /home/me gives
  // home\me, the directory without drive letter or root.
  std::string expected = std::filesystem::current_path().relative_path().string();
  for (char& c : expected) {
    if (c == '/') c = '\\';
  }
  int16_t function = 1;
  int16_t drive = 0;
  // One byte longer than the path, leaving room for byte 0 and no blanks after it.
  Text text = Blanks(expected.size() + 1);
  int16_t error = -1;
  DosDirectory(machine, function, drive, text, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(drive, 3);
  EXPECT_EQ(text, WithNul(expected));
}

}  // namespace
}  // namespace zonefix::dos
