// Keys on Windows: console key records give the keystrokes the terminal key decoder gives
// for the same keys, and a redirected input gives its bytes, with the end and stops seen.
#include "platform/console/windows_keyboard.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/console/clock.h"
#include "platform/console/key_decoder.h"
#include "platform/console/windows_stop_signal.h"
#include "platform/files/windows_api.h"
#include "support/time_bound.h"

namespace zonefix::platform {
namespace {

// Both fields must match: two keys without a character, such as Up and Down, can only differ in
// their scan. Argument-dependent lookup does not see into this unnamed namespace, so the templates
// behind EXPECT_EQ would not find this operator; the tests compare inside EXPECT_TRUE.
bool operator==(const KeyStroke& a, const KeyStroke& b) {
  return a.character == b.character && a.scan == b.scan;
}

// Builds a key going down; the release case below has to spell out its record, because the first
// field is fixed to true here.
ConsoleKeyRecord Press(uint16_t virtual_key, uint16_t character, uint32_t state = 0) {
  return ConsoleKeyRecord{true, virtual_key, character, state, 1};
}

// Each row goes through both decoders and the results are compared, so no scan value is written
// down here: the terminal decoder supplies the expected one.
TEST(KeyOfConsoleRecordTest, GivesWhatTheTerminalDecoderGivesForTheSameKey) {
  struct Case {
    const char* key;
    ConsoleKeyRecord record;
    const char* terminal;  // what a terminal sends for the key
  };
  // Some rows need more than the character. Backspace carries 8 in its record but 7F from a
  // terminal, Shift+Tab has the same character as Tab and differs by its state alone, and the
  // arrows have character 0, which leaves only the virtual key.
  const Case cases[] = {
      {"Y", Press('Y', 'Y', SHIFT_PRESSED), "Y"},
      {"y", Press('Y', 'y'), "y"},
      {"digit", Press('7', '7'), "7"},
      {"Ctrl+A", Press('A', 1, LEFT_CTRL_PRESSED), "\x01"},
      {"Enter", Press(VK_RETURN, '\r'), "\r"},
      {"Escape without a character", Press(VK_ESCAPE, 0), "\x1b"},
      {"Escape with one", Press(VK_ESCAPE, 0x1b), "\x1b"},
      {"Backspace", Press(VK_BACK, 8), "\x7f"},
      {"Tab", Press(VK_TAB, 9), "\t"},
      {"Shift+Tab", Press(VK_TAB, 9, SHIFT_PRESSED), "\x1b[Z"},
      {"Up", Press(VK_UP, 0), "\x1b[A"},
      {"Down", Press(VK_DOWN, 0), "\x1b[B"},
      {"Right", Press(VK_RIGHT, 0), "\x1b[C"},
      {"Left", Press(VK_LEFT, 0), "\x1b[D"},
      {"Home", Press(VK_HOME, 0), "\x1b[H"},
      {"End", Press(VK_END, 0), "\x1b[F"},
      {"Page Up", Press(VK_PRIOR, 0), "\x1b[5~"},
      {"Page Down", Press(VK_NEXT, 0), "\x1b[6~"},
      {"Insert", Press(VK_INSERT, 0), "\x1b[2~"},
      {"Delete", Press(VK_DELETE, 0), "\x1b[3~"},
      {"F1", Press(VK_F1, 0), "\x1bOP"},
      {"F4", Press(VK_F4, 0), "\x1bOS"},
      {"F5", Press(VK_F5, 0), "\x1b[15~"},
      {"F10", Press(VK_F10, 0), "\x1b[21~"},
      {"F11", Press(VK_F11, 0), "\x1b[23~"},
      {"F12", Press(VK_F12, 0), "\x1b[24~"},
  };
  for (const Case& c : cases) {
    const DecodedKey decoded = DecodeKey(c.terminal, true);
    ASSERT_TRUE(decoded.key) << c.key;
    const std::optional<KeyStroke> key = KeyOfConsoleRecord(c.record);
    ASSERT_TRUE(key) << c.key;
    EXPECT_TRUE(*key == *decoded.key)
        << c.key << ": " << int(key->character) << "/" << int(key->scan) << " against "
        << int(decoded.key->character) << "/" << int(decoded.key->scan);
  }
}

TEST(KeyOfConsoleRecordTest, GivesNothingForKeysWithoutAKeystroke) {
  // A character in the record is not enough: the release and the Alt row both carry one and still
  // give nothing.
  const ConsoleKeyRecord cases[] = {
      ConsoleKeyRecord{false, 'Y', 'y', 0, 1},  // a release
      Press(VK_SHIFT, 0, SHIFT_PRESSED),        // Shift alone
      Press(VK_CONTROL, 0, LEFT_CTRL_PRESSED),  // Ctrl alone
      Press('X', 'x', LEFT_ALT_PRESSED),        // Alt with a key, as the terminal's ESC x
      Press('E', 0x00E9),                       // a character outside ASCII
  };
  for (const ConsoleKeyRecord& record : cases) {
    EXPECT_FALSE(KeyOfConsoleRecord(record)) << record.virtual_key;
  }
  // AltGr is Ctrl and Alt together, and types its character.
  const std::optional<KeyStroke> at =
      KeyOfConsoleRecord(Press('Q', '@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED));
  ASSERT_TRUE(at);
  EXPECT_EQ(at->character, '@');
}

// A pipe as a redirected standard input.
class PipeInput : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(::CreatePipe(&read_, &write_, nullptr, 0)); }
  // Runs after the test body, whose keyboard is a local and so is gone before its handle is
  // closed.
  void TearDown() override {
    CloseWriter();
    ::CloseHandle(read_);
  }
  // Writer and reader share one thread, so the bytes must fit into the pipe's buffer; a larger
  // write would block with nobody reading.
  void Send(const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteFile(write_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  }
  // Closing the only write end is what gives the reader its end of input. The handle is cleared so
  // that the call from TearDown does not close it again.
  void CloseWriter() {
    if (write_ != nullptr) ::CloseHandle(write_);
    write_ = nullptr;
  }

  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST_F(PipeInput, EveryByteIsAKeyUntilTheEnd) {
  WindowsStreamKeyboard keyboard(read_, nullptr, nullptr);
  EXPECT_FALSE(keyboard.PollKey());
  const double before = SteadySeconds();
  EXPECT_FALSE(keyboard.WaitForKey(0.2));  // nothing written: the wait runs out
  // Less than the 0.2 asked for, to leave room for coarse timers.
  EXPECT_GE(SteadySeconds() - before, 0.15);
  Send("y\x1b");
  // The wait takes nothing: the 'y' is still there for ReadKey, and the byte after it for PollKey.
  EXPECT_TRUE(keyboard.WaitForKey(1));
  const std::optional<KeyStroke> first = keyboard.ReadKey();
  ASSERT_TRUE(first);
  EXPECT_TRUE(*first == (KeyStroke{'y', 0}));
  const std::optional<KeyStroke> second = keyboard.PollKey();
  ASSERT_TRUE(second);
  EXPECT_TRUE(*second == (KeyStroke{0x1b, 0}));  // bytes, not key sequences
  CloseWriter();
  // At the end a read returns empty instead of blocking.
  EXPECT_FALSE(keyboard.ReadKey());
  EXPECT_FALSE(keyboard.WaitForKey(0.05));
}

TEST_F(PipeInput, AStopEndsAWaitForKeys) {
  WindowsStopSignal stop;
  WindowsStreamKeyboard keyboard(read_, &stop, stop.event());
  // Nothing is written to the pipe, so only this stop can end the read. The pause lets the main
  // thread reach its wait first.
  std::thread operator_presses([] {
    ::Sleep(100);
    WindowsStopSignal::OnControlEvent(CTRL_C_EVENT);
  });
  const double before = SteadySeconds();
  try {
    keyboard.ReadKey();
    // A non-fatal failure, so that the join below is still reached; returning with the thread
    // joinable would end the process.
    ADD_FAILURE() << "the read ended without a stop";
  } catch (const StopSignalled& stopped) {
    EXPECT_EQ(stopped.signal, 2);  // SIGINT: exit status 130
  }
  EXPECT_LT(SteadySeconds() - before, testing::HangBound(2.0));
  operator_presses.join();
}

}  // namespace
}  // namespace zonefix::platform
