#include "platform/console/windows_console_mode.h"

#include <atomic>

#include "platform/files/windows_api.h"

namespace zonefix::platform {

namespace {

// What a rescue needs to put the console back; set by WindowsConsoleMode, read anywhere.
struct SavedConsole {
  std::atomic<HANDLE> input{nullptr};   // the input console, null when nothing to restore
  DWORD input_mode = 0;                 // its mode before raw mode
  std::atomic<HANDLE> output{nullptr};  // the output console, null when nothing to restore
  DWORD output_mode = 0;                // its mode before virtual-terminal mode
  UINT output_code_page = 0;            // its code page before UTF-8
  std::atomic<HANDLE> rescue{nullptr};  // the screen's console for the reset sequence
};

SavedConsole saved;

constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h";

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
  DWORD mode = 0;
  if (IsConsoleHandle(output) && ::GetConsoleMode(output, &mode)) {
    saved.output_mode = mode;
    saved.output_code_page = ::GetConsoleOutputCP();
    const DWORD vt = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    if (::SetConsoleMode(output, vt)) {
      ::SetConsoleOutputCP(CP_UTF8);
      saved.output.store(output);
      output_active_ = true;
    }
  }
  if (IsConsoleHandle(input) && ::GetConsoleMode(input, &mode)) {
    saved.input_mode = mode;
    // Processed input stays on, so that Ctrl+C goes to the control handler, not the keys.
    DWORD raw =
        mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                                   ENABLE_WINDOW_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    raw |= ENABLE_PROCESSED_INPUT;
    if (::SetConsoleMode(input, raw)) {
      saved.input.store(input);
      input_active_ = true;
    }
  }
}

WindowsConsoleMode::~WindowsConsoleMode() {
  if (input_active_) {
    ::SetConsoleMode(saved.input.exchange(nullptr), saved.input_mode);
  }
  if (output_active_) {
    HANDLE output = saved.output.exchange(nullptr);
    ::SetConsoleMode(output, saved.output_mode);
    ::SetConsoleOutputCP(saved.output_code_page);
  }
}

void SetWindowsRescueOutput(void* output) {
  saved.rescue.store(output);
}

void RescueWindowsConsole() {
  if (HANDLE rescue = saved.rescue.load(); rescue != nullptr) {
    DWORD written = 0;
    // Best effort: a failed write cannot be helped in a process about to end.
    ::WriteFile(rescue, kResetSequence, sizeof kResetSequence - 1, &written, nullptr);
  }
  if (HANDLE input = saved.input.exchange(nullptr); input != nullptr) {
    ::SetConsoleMode(input, saved.input_mode);
  }
  if (HANDLE output = saved.output.exchange(nullptr); output != nullptr) {
    ::SetConsoleMode(output, saved.output_mode);
    ::SetConsoleOutputCP(saved.output_code_page);
  }
}

}  // namespace zonefix::platform
