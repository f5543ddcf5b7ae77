#include "platform/console/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace zonefix::platform {

namespace {

// What a signal handler needs to put the terminal back; set and cleared outside handlers.
termios savedMode{};                        // the mode before raw mode
volatile sig_atomic_t savedModeFd = -1;     // its terminal, -1 when nothing to restore
volatile sig_atomic_t rescueOutputFd = -1;  // the screen's terminal, -1 for none

constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h";

}  // namespace

RawMode::RawMode(int fd) : fd_(fd) {
  termios original{};
  if (::tcgetattr(fd_, &original) != 0) return;
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  // ISIG stays on, so that Ctrl+C raises SIGINT; output processing stays for stderr.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  savedMode = original;
  savedModeFd = fd_;
  if (::tcsetattr(fd_, TCSAFLUSH, &raw) != 0) {
    savedModeFd = -1;
    return;
  }
  active_ = true;
}

RawMode::~RawMode() {
  if (!active_) return;
  ::tcsetattr(fd_, TCSAFLUSH, &savedMode);
  savedModeFd = -1;
}

void SetRescueOutput(int fd) {
  rescueOutputFd = fd;
}

void RescueTerminal() {
  if (rescueOutputFd >= 0) {
    // Best effort: a failed write cannot be helped in a dying process.
    [[maybe_unused]] const ssize_t written =
        ::write(rescueOutputFd, kResetSequence, sizeof kResetSequence - 1);
  }
  if (savedModeFd >= 0) ::tcsetattr(savedModeFd, TCSANOW, &savedMode);
}

}  // namespace zonefix::platform
