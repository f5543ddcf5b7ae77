#include "platform/console/posix_keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/console/clock.h"
#include "support/fake_stop_signal.h"

namespace zonefix::platform {
namespace {

// A pipe whose write end the test feeds as a typist would.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    ::close(fds_[0]);
    CloseWriteEnd();
  }
  int ReadEnd() const { return fds_[0]; }
  void Send(const std::string& bytes) {
    EXPECT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriteEnd() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(PosixKeyboardTest, BytesAreKeysUntilTheInputEnds) {
  Pipe pipe;
  PosixKeyboard keyboard(pipe.ReadEnd(), KeyInput::kBytes, nullptr);
  pipe.Send(std::string("y\x1b[A", 4));
  pipe.CloseWriteEnd();
  std::string keys;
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
  PosixKeyboard keyboard(pipe.ReadEnd(), KeyInput::kBytes, nullptr);
  EXPECT_FALSE(keyboard.WaitForKey(0.02));
  EXPECT_FALSE(keyboard.PollKey());
  pipe.Send("k");
  EXPECT_TRUE(keyboard.WaitForKey(1.0));
  EXPECT_TRUE(keyboard.WaitForKey(1.0));
  const auto key = keyboard.PollKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->character, 'k');
}

TEST(PosixKeyboardTest, TerminalInputTellsEscapeFromASequence) {
  Pipe pipe;
  PosixKeyboard keyboard(pipe.ReadEnd(), KeyInput::kTerminal, nullptr);
  pipe.Send("\x1b[B");
  auto key = keyboard.ReadKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->scan, 80);
  // The lone ESC is Escape once nothing follows it for a moment; no long wait.
  pipe.Send("\x1b");
  const double start = SteadySeconds();
  key = keyboard.ReadKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->character, 27);
  EXPECT_LT(SteadySeconds() - start, 1.0);
}

TEST(PosixKeyboardTest, UnknownSequencesAreSwallowed) {
  Pipe pipe;
  PosixKeyboard keyboard(pipe.ReadEnd(), KeyInput::kTerminal, nullptr);
  pipe.Send("\x1b[200~n");
  const auto key = keyboard.PollKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->character, 'n');
}

}  // namespace
}  // namespace zonefix::platform
