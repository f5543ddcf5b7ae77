// The host keyboard: keystrokes as the PC BIOS gives them, a character code and a scan code.
#pragma once

#include <cstdint>
#include <optional>

namespace zonefix::platform {

struct KeyStroke {
  uint8_t character = 0;  // 0 for keys without a character (cursor and function keys)
  uint8_t scan = 0;       // PC scan code (Up 72, Down 80, Left 75, Right 77, F1 59 ...)
};

// Abstract so that tests can script keystrokes.
class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Waits for one keystroke; nullopt once the input has ended and no key is left.
  virtual std::optional<KeyStroke> ReadKey() = 0;
  // Takes a waiting keystroke without waiting; nullopt when none waits.
  virtual std::optional<KeyStroke> PollKey() = 0;
  // Waits up to `seconds` for a keystroke to be waiting; true when one waits (it is not taken).
  virtual bool WaitForKey(double seconds) = 0;
};

}  // namespace zonefix::platform
