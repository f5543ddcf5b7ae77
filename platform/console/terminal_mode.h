// Raw mode of the keyboard's terminal, and its rescue when a signal ends the process.
#pragma once

namespace zonefix::platform {

// Puts the terminal of `fd` in raw mode: no echo, no line editing, bytes as typed, while
// Ctrl+C and the other signal keys still raise their signals. The mode it had comes back
// on destruction. A descriptor that is not a terminal (or -1) is left alone.
class RawMode {
 public:
  explicit RawMode(int fd);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  // True when the terminal was put in raw mode.
  bool Active() const { return active_; }

 private:
  int fd_;               // the keyboard's terminal
  bool active_ = false;  // raw mode was entered and is to be left
};

// Names the descriptor of the screen's terminal (-1: none) that RescueTerminal resets.
void SetRescueOutput(int fd);

// Gives back the saved terminal mode and resets attributes and cursor on the screen's
// terminal. Only async-signal-safe calls: a signal handler uses it before the process dies.
void RescueTerminal();

}  // namespace zonefix::platform
