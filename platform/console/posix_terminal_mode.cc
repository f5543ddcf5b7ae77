#include "platform/console/posix_terminal_mode.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

namespace zonefix::platform {

namespace {

// What a signal handler needs to put the terminal back; set and cleared outside handlers.
termios savedMode{};                          // the mode before raw mode
termios rawMode{};                            // raw mode itself
volatile sig_atomic_t savedModeFd = -1;       // its terminal, -1 when nothing to restore
volatile sig_atomic_t rescueOutputFd = -1;    // the screen's terminal, -1 for none
volatile sig_atomic_t rescueShowsCursor = 1;  // the reset shows the cursor too

// The rendition reset, then the cursor shown, where the terminal has that.
constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h";
constexpr std::size_t kResetRenditionLength = 4;

}  // namespace

PosixRawMode::PosixRawMode(int fd, const PosixConsoleSyscalls& sys) : sys_(sys), fd_(fd) {
  termios original{};
  if (fd_ < 0 || sys_.tcgetattr(fd_, &original) != 0) return;
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  // ISIG stays on, so that Ctrl+C raises SIGINT; output processing stays for stderr.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  savedMode = original;
  rawMode = raw;
  savedModeFd = fd_;
  if (sys_.tcsetattr(fd_, TCSANOW, &raw) != 0) {
    savedModeFd = -1;
    return;
  }
  active_ = true;
}

PosixRawMode::~PosixRawMode() {
  if (!active_) return;
  savedModeFd = -1;
  sys_.tcsetattr(fd_, TCSANOW, &savedMode);
}

void SetRescueOutput(int fd, bool cursor_visibility) {
  rescueShowsCursor = cursor_visibility ? 1 : 0;
  rescueOutputFd = fd;
}

void RescueTerminal() {
  if (savedModeFd >= 0) ::tcsetattr(savedModeFd, TCSANOW, &savedMode);
  if (rescueOutputFd >= 0) {
    // Best effort and without blocking: a terminal that takes no output goes without.
    const int flags = ::fcntl(rescueOutputFd, F_GETFL);
    if (flags >= 0) ::fcntl(rescueOutputFd, F_SETFL, flags | O_NONBLOCK);
    [[maybe_unused]] const ssize_t written =
        ::write(rescueOutputFd, kResetSequence,
                rescueShowsCursor != 0 ? sizeof kResetSequence - 1 : kResetRenditionLength);
    if (flags >= 0) ::fcntl(rescueOutputFd, F_SETFL, flags);
  }
}

void ReenterRawMode() {
  if (savedModeFd >= 0) ::tcsetattr(savedModeFd, TCSANOW, &rawMode);
}

}  // namespace zonefix::platform
