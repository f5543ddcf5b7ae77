// Raw mode of the keyboard's terminal, and its rescue and re-entry from signal handlers.
#pragma once

#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

// Puts the terminal of `fd` in raw mode at once (TCSANOW: keys typed before stay to be
// read): no echo, no line editing, bytes as typed, while Ctrl+C and the other signal keys
// still raise their signals. The mode it had comes back on destruction, also at once, so
// that a terminal that takes no output cannot hold the end up. A descriptor that is not a
// terminal (or -1) is left alone.
class PosixRawMode {
 public:
  explicit PosixRawMode(int fd, const PosixSyscalls& sys = RealPosixSyscalls());
  ~PosixRawMode();
  PosixRawMode(const PosixRawMode&) = delete;
  PosixRawMode& operator=(const PosixRawMode&) = delete;

  // True when the terminal was put in raw mode.
  bool active() const { return active_; }

 private:
  const PosixSyscalls& sys_;
  int fd_;               // the keyboard's terminal
  bool active_ = false;  // raw mode was entered and is to be left
};

// Names the descriptor of the screen's terminal (-1: none) that RescueTerminal resets, and
// whether that terminal hides and shows its cursor (as its terminfo entry says).
void SetRescueOutput(int fd, bool cursor_visibility = true);

// Gives back the saved terminal mode and resets attributes and cursor on the screen's
// terminal. Only async-signal-safe calls that cannot block: a signal handler uses it.
void RescueTerminal();

// Puts the terminal in raw mode again after a job stop, when raw mode is in force. Only
// async-signal-safe calls: the SIGCONT handler uses it.
void ReenterRawMode();

}  // namespace zonefix::platform
