// The Windows console's modes: virtual-terminal output and raw key input while the program
// runs, put back on every way out (normal end, stop request, crash).
#pragma once

namespace zonefix::platform {

// True when `handle` is a console; decided by GetConsoleMode, because the C runtime's isatty
// also says yes for NUL (and does so under Wine for every character device).
bool IsConsoleHandle(void* handle);

// The visible window of console output `handle` in columns and rows; false when it is not
// a console.
bool ConsoleWindowSize(void* handle, int& columns, int& rows);

// Puts console output `output` into virtual-terminal mode with the UTF-8 code page, and
// console input `input` into raw mode: no echo, no line editing, key records as typed, while
// Ctrl+C still reaches the control handler. A handle that is not a console (or null) is
// left alone. The modes and code page it had come back on destruction.
class WindowsConsoleMode {
 public:
  WindowsConsoleMode(void* input, void* output);
  ~WindowsConsoleMode();
  WindowsConsoleMode(const WindowsConsoleMode&) = delete;
  WindowsConsoleMode& operator=(const WindowsConsoleMode&) = delete;

  // True when the input console was put in raw mode.
  bool input_active() const { return input_active_; }
  // True when the output console takes virtual-terminal sequences.
  bool output_active() const { return output_active_; }

 private:
  bool input_active_ = false;   // the input mode was changed and is to be put back
  bool output_active_ = false;  // the output mode was changed and is to be put back
};

// Names the console output handle (null: none) whose attributes and cursor
// RescueWindowsConsole resets.
void SetWindowsRescueOutput(void* output);

// Gives back the saved console modes and code page, and resets attributes and cursor on the
// rescue output. Safe from the control handler's thread and from the crash filter.
void RescueWindowsConsole();

}  // namespace zonefix::platform
