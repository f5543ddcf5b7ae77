/*
 * Checks raw mode on a pseudo-terminal and the rescue output on pipes. PosixRawMode changes the
 * mode when built and gives the old one back when destroyed, so the test holds it in an inner
 * scope and compares the termios flags before, during and after. The rescue works on a descriptor
 * set beforehand: SetRescueOutput names it and RescueTerminal writes to it. The tests set it back
 * to -1 before closing their pipes, so that it does not outlive them.
 */
#include "platform/console/posix_terminal_mode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace zonefix::platform {
namespace {

// A pseudo-terminal: the test types on the master side, the program reads the slave.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    // A failure here leaves slave_ at -1, which the test checks for; the destructor closes only
    // what was opened.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  int master() const { return master_; }
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

std::vector<int> mode_changes;  // the `when` of every tcsetattr
int RecordingTcsetattr(int fd, int when, const termios* mode) {
  mode_changes.push_back(when);
  return ::tcsetattr(fd, when, mode);
}

TEST(PosixTerminalModeTest, KeysTypedBeforeRawModeAreKeptAndTheModeComesBack) {
  Pty pty;
  ASSERT_GE(pty.slave(), 0) << "no pseudo-terminal";
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  // No newline follows, so in canonical mode the byte cannot be read yet. It becomes readable once
  // ICANON is off, unless the change of mode flushes the input.
  ASSERT_EQ(::write(pty.master(), "y", 1), 1);
  ::usleep(20000);  // the byte reaches the slave's input queue
  PosixSyscalls sys = RealPosixSyscalls();
  sys.tcsetattr = RecordingTcsetattr;
  mode_changes.clear();
  {
    PosixRawMode raw(pty.slave(), sys);
    ASSERT_TRUE(raw.active());
    termios now{};
    ::tcgetattr(pty.slave(), &now);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
    pollfd ready{pty.slave(), POLLIN, 0};
    // The poll comes before the read so that a lost key fails the test after a second instead of
    // blocking it.
    ASSERT_EQ(::poll(&ready, 1, 1000), 1) << "the key typed before raw mode was thrown away";
    char key = 0;
    EXPECT_EQ(::read(pty.slave(), &key, 1), 1);
    EXPECT_EQ(key, 'y');
  }
  termios after{};
  ::tcgetattr(pty.slave(), &after);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  // Neither entering nor leaving waits for output to drain or flushes input.
  EXPECT_EQ(mode_changes, (std::vector<int>{TCSANOW, TCSANOW}));
}

TEST(PosixTerminalModeTest, ADescriptorThatIsNoTerminalIsLeftAlone) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  PosixRawMode raw(fds[0]);
  EXPECT_FALSE(raw.active());
  PosixRawMode none(-1);
  EXPECT_FALSE(none.active());
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(PosixTerminalModeTest, TheRescueShowsTheCursorOnlyWhereTheTerminalCan) {
  for (const bool visibility : {true, false}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    SetRescueOutput(fds[1], visibility);
    RescueTerminal();
    SetRescueOutput(-1);
    char bytes[32];
    const ssize_t got = ::read(fds[0], bytes, sizeof bytes);
    // A failed read gives -1, which must not be turned into a huge unsigned length; it counts as
    // no bytes.
    EXPECT_EQ(std::string(bytes, got > 0 ? static_cast<std::size_t>(got) : 0),
              visibility ? "\x1b[0m\x1b[?25h" : "\x1b[0m");
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

TEST(PosixTerminalModeTest, TheRescueDoesNotWaitForATerminalThatTakesNoOutput) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Fill the pipe, as a stalled terminal's buffer is full.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const std::vector<char> block(4096, 'x');
  while (::write(fds[1], block.data(), block.size()) > 0) {
  }
  ::fcntl(fds[1], F_SETFL, 0);
  // The pipe is full, blocking again and read by nobody, so a plain write from the rescue would
  // never return.
  SetRescueOutput(fds[1]);
  const auto start = std::chrono::steady_clock::now();
  RescueTerminal();
  SetRescueOutput(-1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  // The descriptor's own blocking mode is given back.
  EXPECT_EQ(::fcntl(fds[1], F_GETFL) & O_NONBLOCK, 0);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace zonefix::platform
