#include "platform/console/posix_terminal_mode.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

namespace zonefix::platform {

namespace {

// What a signal handler needs to put the terminal back; set and cleared outside handlers.
termios saved_mode{};                           // the mode before raw mode
termios raw_mode{};                             // raw mode itself
volatile sig_atomic_t saved_mode_fd = -1;       // its terminal, -1 when nothing to restore
volatile sig_atomic_t rescue_output_fd = -1;    // the screen's terminal, -1 for none
volatile sig_atomic_t rescue_shows_cursor = 1;  // the reset shows the cursor too

// The rendition reset, then the cursor shown, where the terminal has that.
constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h";
constexpr std::size_t kResetRenditionLength = 4;

}  // namespace

PosixRawMode::PosixRawMode(int fd, const PosixSyscalls& sys) : sys_(sys), fd_(fd) {
  termios original{};
  if (fd_ < 0 || sys_.tcgetattr(fd_, &original) != 0) return;
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  // ISIG stays on, so that Ctrl+C raises SIGINT; output processing stays for stderr.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  saved_mode = original;
  raw_mode = raw;
  saved_mode_fd = fd_;
  active_ = sys_.tcsetattr(fd_, TCSANOW, &raw) == 0;
  if (!active_) saved_mode_fd = -1;
}

PosixRawMode::~PosixRawMode() {
  if (!active_) return;
  saved_mode_fd = -1;
  sys_.tcsetattr(fd_, TCSANOW, &saved_mode);
}

void SetRescueOutput(int fd, bool cursor_visibility) {
  rescue_shows_cursor = cursor_visibility ? 1 : 0;
  rescue_output_fd = fd;
}

void RescueTerminal() {
  if (saved_mode_fd >= 0) ::tcsetattr(saved_mode_fd, TCSANOW, &saved_mode);
  if (rescue_output_fd < 0) return;
  // Best effort and without blocking: a terminal that takes no output goes without.
  const int flags = ::fcntl(rescue_output_fd, F_GETFL);
  if (flags >= 0) ::fcntl(rescue_output_fd, F_SETFL, flags | O_NONBLOCK);
  [[maybe_unused]] const ssize_t written =
      ::write(rescue_output_fd, kResetSequence,
              rescue_shows_cursor != 0 ? sizeof kResetSequence - 1 : kResetRenditionLength);
  if (flags >= 0) ::fcntl(rescue_output_fd, F_SETFL, flags);
}

void ReenterRawMode() {
  if (saved_mode_fd >= 0) ::tcsetattr(saved_mode_fd, TCSANOW, &raw_mode);
}

}  // namespace zonefix::platform
