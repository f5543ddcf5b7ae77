// Output on Windows: bytes through a pipe as they are; a console is told apart from NUL;
// console modes leave what is no console alone.
#include "platform/console/windows_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include "platform/console/windows_console_mode.h"
#include "platform/files/windows_api.h"

namespace zonefix::platform {
namespace {

TEST(WindowsOutputTest, PipesGetTheBytesAsTheyAreAndAClosedOneDropsTheRest) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(::CreatePipe(&read, &write, nullptr, 0));
  WindowsOutput output(write);
  const std::string frame = "\x1b[1;1H\xe2\x95\x94\xe2\x95";  // ends inside a character
  output.Write(frame);
  output.Write("\x90\r\n");
  char got[64] = {};
  DWORD length = 0;
  ASSERT_TRUE(::ReadFile(read, got, sizeof got, &length, nullptr));
  EXPECT_EQ(std::string(got, length), frame + "\x90\r\n");
  EXPECT_FALSE(output.Failed());
  ::CloseHandle(read);
  output.Write("lost");
  EXPECT_TRUE(output.Failed());
  ::CloseHandle(write);
}

TEST(WindowsOutputTest, HoldsBackOnlyAnUnfinishedLastCharacter) {
  struct Case {
    std::string bytes;
    std::size_t complete;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\xe2\x95\x94", 4},     // a whole box character
      {"a\xe2\x95", 1},         // two of its three bytes
      {"a\xe2", 1},             // its lead byte alone
      {"\xf0\x9f\x98", 0},      // three of four
      {"\xf0\x9f\x98\x80", 4},  // all four
      {"\x80\x80", 2},          // stray continuation bytes: nothing to wait for
  };
  for (const Case& c : cases) EXPECT_EQ(CompleteUtf8Length(c.bytes), c.complete) << c.bytes;
}

TEST(WindowsConsoleModeTest, NulIsNoConsoleThoughTheRuntimeSaysTerminal) {
  HANDLE nul =
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(IsConsoleHandle(nul));
  int columns = 0;
  int rows = 0;
  EXPECT_FALSE(ConsoleWindowSize(nul, columns, rows));
  const WindowsConsoleMode mode(nul, nul);  // no console: nothing changed, nothing to restore
  EXPECT_FALSE(mode.input_active());
  EXPECT_FALSE(mode.output_sized());
  EXPECT_FALSE(IsConsoleHandle(nullptr));
  ::CloseHandle(nul);
}

}  // namespace
}  // namespace zonefix::platform
