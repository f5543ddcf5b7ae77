/*
 * Drives PosixKeyboard through a pipe in place of a terminal, in both input kinds: with kBytes
 * each byte comes back as a key of its own, with kTerminal escape sequences are decoded or
 * dropped. Each test is one thread that sends first and reads after, so an expected key is already
 * in the pipe when it is asked for.
 */
#include "platform/console/posix_keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/console/clock.h"
#include "support/fake_stop_signal.h"
#include "support/test_pipe.h"
#include "support/time_bound.h"

namespace zonefix::platform {
namespace {

using Pipe = testing::TestPipe;

TEST(PosixKeyboardTest, BytesAreKeysUntilTheInputEnds) {
  Pipe pipe;
  PosixKeyboard keyboard(pipe.read_end(), KeyInput::kBytes, nullptr);
  pipe.Send(std::string("y\x1b[A", 4));
  pipe.CloseWriteEnd();
  std::string keys;
  // The loop ends because the write end is closed; with it open, ReadKey would wait for a fifth
  // byte.
  while (auto key = keyboard.ReadKey()) {
    EXPECT_EQ(key->scan, 0);
    keys.push_back(static_cast<char>(key->character));
  }
  EXPECT_EQ(keys, "y\x1b[A");
  EXPECT_FALSE(keyboard.PollKey());
  // At the end of the input a wait sleeps out its time instead of returning at once.
  const double start = SteadySeconds();
  EXPECT_FALSE(keyboard.WaitForKey(0.15));
  EXPECT_GE(SteadySeconds() - start, 0.14);
}

TEST(PosixKeyboardTest, WaitForKeyLeavesTheKeyWaiting) {
  Pipe pipe;
  PosixKeyboard keyboard(pipe.read_end(), KeyInput::kBytes, nullptr);
  EXPECT_FALSE(keyboard.WaitForKey(0.02));
  EXPECT_FALSE(keyboard.PollKey());
  pipe.Send("k");
  EXPECT_TRUE(keyboard.WaitForKey(1.0));
  // The second wait succeeds on the same single byte, which shows that the first took nothing.
  EXPECT_TRUE(keyboard.WaitForKey(1.0));
  const auto key = keyboard.PollKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->character, 'k');
}

TEST(PosixKeyboardTest, TerminalInputTellsEscapeFromASequence) {
  Pipe pipe;
  PosixKeyboard keyboard(pipe.read_end(), KeyInput::kTerminal, nullptr);
  pipe.Send("\x1b[B");
  auto key = keyboard.ReadKey();
  ASSERT_TRUE(key);
  // The three bytes arrive as one key told by its scan code, where kBytes would give three keys
  // with scan 0.
  EXPECT_EQ(key->scan, 80);
  // The lone ESC is Escape once nothing follows it for a moment; no long wait.
  pipe.Send("\x1b");
  const double start = SteadySeconds();
  key = keyboard.ReadKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->character, 27);
  EXPECT_LT(SteadySeconds() - start, testing::HangBound(1.0));
}

TEST(PosixKeyboardTest, UnknownSequencesAreSwallowed) {
  Pipe pipe;
  PosixKeyboard keyboard(pipe.read_end(), KeyInput::kTerminal, nullptr);
  pipe.Send("\x1b[200~n");
  const auto key = keyboard.PollKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->character, 'n');
}

}  // namespace
}  // namespace zonefix::platform
