// The keyboard on a file descriptor: a terminal in raw mode, or a pipe or file of keys.
#pragma once

#include <string>

#include "platform/console/keyboard.h"
#include "platform/console/posix_signal_stop.h"
#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

enum class KeyInput {
  kTerminal,  // key sequences decoded into PC keystrokes
  kBytes,     // every byte one keystroke, scan code 0
};

class PosixKeyboard : public QueuedKeyboard {
 public:
  // Reads keys from `fd`; a stop pending during a wait ends it with StopSignalled.
  PosixKeyboard(int fd, KeyInput input, PosixSignalStop* stop,
                const PosixSyscalls& sys = RealPosixSyscalls())
      : sys_(sys), fd_(fd), input_(input), stop_(stop) {}

 private:
  // Monotonic seconds of `sys_`.
  double Now() override { return MonotonicSeconds(sys_); }
  // Turns the bytes read into keystrokes, waiting briefly to finish an escape sequence.
  void Gather() override;
  // Waits for the descriptor to be readable, then reads once.
  void WaitForInput(double deadline) override;
  void SleepUntil(double deadline) override;
  // Reads once from the descriptor; marks the input ended when nothing more can come.
  void Read();

  const PosixSyscalls& sys_;
  int fd_;
  KeyInput input_;
  PosixSignalStop* stop_;  // may be null
  std::string bytes_;      // read and not yet decoded
};

}  // namespace zonefix::platform
