// The Windows console's state while the program runs: raw key input, and the screen buffer
// sized to the screen; put back on every way out (normal end, stop request, crash).
#pragma once

namespace zonefix::platform {

// True when `handle` is a console; decided by GetConsoleMode, because the C runtime's isatty
// also says yes for NUL (and does so under Wine for every character device).
bool IsConsoleHandle(void* handle);

// The visible window of console output `handle` in columns and rows; false when it is not
// a console.
bool ConsoleWindowSize(void* handle, int& columns, int& rows);

// Puts console input `input` into raw mode: no echo, no line editing, key and size records
// as they come, while Ctrl+C still reaches the control handler. Sizes the screen buffer of
// console output `output` to the screen where its window is at least 80 x 24: 80 columns
// by 25 rows, or 24 where the window has only 24, the window showing all of it. A handle
// that is not a console (or null) is left alone. Destruction puts back the input mode, the
// buffer's size and the window's size, the window at the top of the buffer where the last
// screen stands, and the cursor as it was, shown.
class WindowsConsoleMode {
 public:
  WindowsConsoleMode(void* input, void* output);
  ~WindowsConsoleMode();
  WindowsConsoleMode(const WindowsConsoleMode&) = delete;
  WindowsConsoleMode& operator=(const WindowsConsoleMode&) = delete;

  // True when the input console was put in raw mode.
  bool input_active() const { return input_active_; }
  // True when the output console's buffer was sized to the screen.
  bool output_sized() const { return output_sized_; }

 private:
  bool input_active_ = false;   // the input mode was changed and is to be put back
  bool output_active_ = false;  // the output console's state was saved and is to be put back
  bool output_sized_ = false;   // its buffer was sized to the screen
};

// Gives back the saved input mode and puts back the output console as destruction of the
// WindowsConsoleMode does. Safe from the control handler's thread and from the crash filter.
void RescueWindowsConsole();

}  // namespace zonefix::platform
