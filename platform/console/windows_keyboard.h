// The keyboard on Windows: key records from the console input (ReadConsoleInputW), or the
// bytes of a redirected standard input, as PC keystrokes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/console/keyboard.h"
#include "platform/console/stop_signal.h"

namespace zonefix::platform {

// A console key record as it matters here.
struct ConsoleKeyRecord {
  bool down = true;            // a press (releases give no keystroke)
  uint16_t virtual_key = 0;    // the Windows virtual-key code
  uint16_t character = 0;      // the UTF-16 character it types, 0 for none
  uint32_t control_state = 0;  // the Shift, Ctrl and Alt state
  uint16_t repeat = 1;         // presses the record stands for
};

// The keystroke a console key record gives, with the codes the terminal key decoder gives:
// Enter, Escape, Backspace and Tab and the cursor, editing and function keys by their
// virtual key (Wine gives Escape no character), other keys by their ASCII character with
// scan code 0. Releases, lone Shift/Ctrl/Alt, Alt with a key and characters outside ASCII
// give nothing.
std::optional<KeyStroke> KeyOfConsoleRecord(const ConsoleKeyRecord& record);

// What the two Windows keyboards share: the input handle, the stop that cuts their waits
// short (a pending stop ends a wait with StopSignalled), and the steady clock.
class WindowsKeyboard : public QueuedKeyboard {
 public:
  WindowsKeyboard(void* input, StopSignal* stop, void* stop_event)
      : input_(input), stop_(stop), stop_event_(stop_event) {}

 protected:
  void* input_;
  StopSignal* stop_;  // may be null
  void* stop_event_;  // may be null

 private:
  double Now() override;
  void SleepUntil(double deadline) override;
};

// Keys from the console input `input`, waiting on it and on `stop_event`.
class WindowsConsoleKeyboard : public WindowsKeyboard {
 public:
  using WindowsKeyboard::WindowsKeyboard;

  // Calls `on_resize` for every record of a resized screen buffer that the input brings.
  void set_on_resize(std::function<void()> on_resize) { on_resize_ = std::move(on_resize); }

 private:
  // Takes every record waiting in the console input, keeping the keystrokes (as many as a
  // record's repeat count) and answering the size records; once the console cannot be read
  // (it has gone), the input counts as ended.
  void Gather() override;
  // Waits on the console input; the records are taken by Gather.
  void WaitForInput(double deadline) override;

  std::function<void()> on_resize_;  // called for a resized buffer; may be empty
};

// Keys from a redirected standard input (a pipe or a file): every byte one keystroke with
// scan code 0, as on POSIX. A pipe is watched with PeekNamedPipe, since Windows cannot wait
// on one; a file always has its bytes at hand.
class WindowsStreamKeyboard : public WindowsKeyboard {
 public:
  WindowsStreamKeyboard(void* input, StopSignal* stop, void* stop_event);

 private:
  // Polls the pipe until Ready or the deadline, then reads.
  void WaitForInput(double deadline) override;
  // True when bytes wait or the input has ended (a read will not block); never waits.
  bool Ready();
  // Reads what waits (or blocks for a file); marks the input ended when nothing comes.
  void Read();

  bool pipe_ = false;  // a pipe; else a file or device, which never makes a read wait
};

}  // namespace zonefix::platform
