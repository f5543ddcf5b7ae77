#include "platform/console/windows_console_mode.h"

#include <algorithm>
#include <atomic>

#include "platform/console/screen.h"
#include "platform/files/windows_api.h"

namespace zonefix::platform {

namespace {

// What a rescue needs to put the console back; set by WindowsConsoleMode, read anywhere.
struct SavedConsole {
  std::atomic<HANDLE> input{nullptr};   // the input console, null when nothing to restore
  DWORD input_mode = 0;                 // its mode before raw mode
  std::atomic<HANDLE> output{nullptr};  // the output console, null when nothing to restore
  CONSOLE_SCREEN_BUFFER_INFO buffer{};  // its buffer and window before
  CONSOLE_CURSOR_INFO cursor{};         // its cursor before
  bool sized = false;                   // its buffer was sized to the screen
};

SavedConsole saved;

// Sizes the buffer of `output`, whose state `before` holds, to the screen; true when done.
bool SizeToScreen(HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& before) {
  const int columns = before.srWindow.Right - before.srWindow.Left + 1;
  const int rows = before.srWindow.Bottom - before.srWindow.Top + 1;
  if (columns < kScreenColumns || rows < kLeastTerminalRows) return false;
  const auto height = static_cast<SHORT>(std::min(rows, kScreenRows));
  if (before.dwSize.X == kScreenColumns && before.dwSize.Y == height && before.srWindow.Left == 0 &&
      before.srWindow.Top == 0) {
    return false;  // as it should be already
  }
  // The window first, which must fit in the buffer, then the buffer around it.
  const SMALL_RECT window{0, 0, kScreenColumns - 1, static_cast<SHORT>(height - 1)};
  if (!::SetConsoleWindowInfo(output, TRUE, &window)) return false;
  if (::SetConsoleScreenBufferSize(output, COORD{kScreenColumns, height})) return true;
  ::SetConsoleWindowInfo(output, TRUE, &before.srWindow);  // the window as it was
  return false;
}

// Gives back the saved input mode where `input`, and puts back the saved output where
// `output`: the buffer's and window's size, the window at the top of the buffer, and its
// cursor, shown. Each at most once, whoever asks first.
void PutBack(bool input, bool output) {
  if (HANDLE handle = input ? saved.input.exchange(nullptr) : nullptr; handle != nullptr) {
    ::SetConsoleMode(handle, saved.input_mode);
  }
  HANDLE handle = output ? saved.output.exchange(nullptr) : nullptr;
  if (handle == nullptr) return;
  if (saved.sized) {
    ::SetConsoleScreenBufferSize(handle, saved.buffer.dwSize);
    const SMALL_RECT& was = saved.buffer.srWindow;
    const SMALL_RECT window{0, 0, static_cast<SHORT>(was.Right - was.Left),
                            static_cast<SHORT>(was.Bottom - was.Top)};
    ::SetConsoleWindowInfo(handle, TRUE, &window);
  }
  CONSOLE_CURSOR_INFO cursor = saved.cursor;
  cursor.bVisible = TRUE;
  ::SetConsoleCursorInfo(handle, &cursor);
}

}  // namespace

bool IsConsoleHandle(void* handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

bool ConsoleWindowSize(void* handle, int& columns, int& rows) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!IsConsoleHandle(handle) || !::GetConsoleScreenBufferInfo(handle, &info)) return false;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return true;
}

WindowsConsoleMode::WindowsConsoleMode(void* input, void* output) {
  if (IsConsoleHandle(output) && ::GetConsoleScreenBufferInfo(output, &saved.buffer) &&
      ::GetConsoleCursorInfo(output, &saved.cursor)) {
    saved.sized = SizeToScreen(output, saved.buffer);
    output_sized_ = saved.sized;
    saved.output.store(output);
    output_active_ = true;
  }
  if (IsConsoleHandle(input) && ::GetConsoleMode(input, &saved.input_mode)) {
    // Processed input stays on, so that Ctrl+C goes to the control handler, not the keys;
    // window input gives the records of a resized buffer.
    const DWORD cooked =
        ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
    const DWORD raw = (saved.input_mode & ~cooked) | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
    if (::SetConsoleMode(input, raw)) {
      saved.input.store(input);
      input_active_ = true;
    }
  }
}

WindowsConsoleMode::~WindowsConsoleMode() {
  PutBack(input_active_, output_active_);
}

void RescueWindowsConsole() {
  PutBack(true, true);
}

}  // namespace zonefix::platform
