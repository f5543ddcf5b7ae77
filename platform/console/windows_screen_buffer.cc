/*
 * Turns window rows and columns into positions in the larger console screen buffer and draws
 * there. WindowSize stores the window's corner, and WriteCells and MoveCursor add it to what they
 * are given, so it has to be called again once the window has scrolled or moved.
 */
#include "platform/console/windows_screen_buffer.h"

#include <vector>

#include "platform/files/windows_api.h"

namespace zonefix::platform {

bool WindowsScreenBuffer::WindowSize(int& columns, int& rows) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(handle_, &info)) return false;
  // The window's edges are inclusive: Left 0 and Right 79 make 80 columns.
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  left_ = info.srWindow.Left;
  top_ = info.srWindow.Top;
  return true;
}

void WindowsScreenBuffer::WriteCells(int row, int column, std::span<const ConsoleCell> cells) {
  if (cells.empty()) return;
  std::vector<CHAR_INFO> line;
  for (const ConsoleCell& cell : cells) {
    line.push_back(CHAR_INFO{{static_cast<WCHAR>(cell.character)}, cell.attribute});
  }
  // Rows and columns count from 1: with top_ at 100, row 1 is buffer row 100.
  const auto x = static_cast<SHORT>(left_ + column - 1);
  const auto y = static_cast<SHORT>(top_ + row - 1);
  SMALL_RECT region{x, y, static_cast<SHORT>(x + cells.size() - 1), y};
  // A console that has gone takes nothing; the run ends on its own way out.
  ::WriteConsoleOutputW(handle_, line.data(), COORD{static_cast<SHORT>(cells.size()), 1},
                        COORD{0, 0}, &region);
}

void WindowsScreenBuffer::MoveCursor(int row, int column) {
  ::SetConsoleCursorPosition(
      handle_, COORD{static_cast<SHORT>(left_ + column - 1), static_cast<SHORT>(top_ + row - 1)});
}

void WindowsScreenBuffer::ShowCursor(bool visible) {
  // Read first, since the call below sets the cursor's size along with its visibility.
  CONSOLE_CURSOR_INFO info{};
  if (!::GetConsoleCursorInfo(handle_, &info)) return;
  info.bVisible = visible ? TRUE : FALSE;
  ::SetConsoleCursorInfo(handle_, &info);
}

}  // namespace zonefix::platform
