// The keyboard on a file descriptor: a terminal in raw mode, or a pipe or file of keys.
#pragma once

#include <deque>
#include <string>

#include "platform/console/keyboard.h"
#include "platform/console/posix_signal_stop.h"
#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

enum class KeyInput {
  kTerminal,  // key sequences decoded into PC keystrokes
  kBytes,     // every byte one keystroke, scan code 0
};

class PosixKeyboard : public Keyboard {
 public:
  // Reads keys from `fd`; a stop pending during a wait ends it with StopSignalled.
  PosixKeyboard(int fd, KeyInput input, PosixSignalStop* stop,
                const PosixSyscalls& sys = RealPosixSyscalls())
      : sys_(sys), fd_(fd), input_(input), stop_(stop) {}

  std::optional<KeyStroke> ReadKey() override;
  std::optional<KeyStroke> PollKey() override;
  // At the end of the input no key can come: it sleeps out the time and answers false.
  bool WaitForKey(double seconds) override;

 private:
  // Reads once from the descriptor; marks the input ended when nothing more can come.
  void Read();
  // Turns the bytes read into keystrokes, waiting briefly to finish an escape sequence.
  void Decode();
  std::optional<KeyStroke> Take();

  const PosixSyscalls& sys_;
  int fd_;
  KeyInput input_;
  PosixSignalStop* stop_;       // may be null
  std::string bytes_;           // read and not yet decoded
  std::deque<KeyStroke> keys_;  // decoded and not yet taken
  bool ended_ = false;          // the input has ended
};

}  // namespace zonefix::platform
