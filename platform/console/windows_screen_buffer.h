// The screen buffer of console output, through the console API.
#pragma once

#include "platform/console/windows_console_renderer.h"

namespace zonefix::platform {

// Writes cells and places the cursor in the screen buffer of console output `handle`,
// counting rows and columns from the top left of its window as WindowSize last read it.
class WindowsScreenBuffer : public ConsoleBuffer {
 public:
  explicit WindowsScreenBuffer(void* handle) : handle_(handle) {}

  bool WindowSize(int& columns, int& rows) override;
  void WriteCells(int row, int column, std::span<const ConsoleCell> cells) override;
  void MoveCursor(int row, int column) override;
  void ShowCursor(bool visible) override;

 private:
  void* handle_;
  int left_ = 0;  // the window's top left, 0-based in the buffer, as last read
  int top_ = 0;
};

}  // namespace zonefix::platform
