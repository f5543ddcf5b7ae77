#include "platform/console/windows_console_renderer.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/console/cp437.h"

namespace zonefix::platform {

namespace {

constexpr std::string_view kEnlargeRequest = "zonefix: please enlarge the console to 80x24 or more";
// White on black: the plain attribute, and the blanks around the enlarge request.
constexpr uint16_t kPlain = 0x07;
constexpr uint16_t kReverse = 0x70;
constexpr uint16_t kBright = 0x08;

// The one UTF-16 unit of a glyph's UTF-8 text; every glyph of code page 437 lies in the
// basic plane.
uint16_t Utf16OfGlyph(std::string_view utf8) {
  const auto byte = [&](std::size_t i) { return static_cast<uint16_t>(utf8[i]) & 0xFF; };
  if (utf8.size() == 1) return byte(0);
  if (utf8.size() == 2) return static_cast<uint16_t>((byte(0) & 0x1F) << 6 | (byte(1) & 0x3F));
  return static_cast<uint16_t>((byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F));
}

}  // namespace

uint16_t WindowsConsoleRenderer::ConsoleAttribute(uint8_t attribute, bool colour) {
  // The PC attribute's bits are the console's, but for bit 7: blink there, a light
  // background here.
  if (colour) return attribute & 0x7F;
  const uint16_t base = (attribute & 0x70) != 0 ? kReverse : kPlain;
  return static_cast<uint16_t>(base | (attribute & kBright));
}

uint16_t WindowsConsoleRenderer::ConsoleCharacter(uint8_t byte) {
  static const std::array<uint16_t, 256> glyphs = [] {
    std::array<uint16_t, 256> table{};
    for (int glyph = 0; glyph < 256; ++glyph) {
      table[glyph] = Utf16OfGlyph(Cp437Glyph(static_cast<uint8_t>(glyph)));
    }
    return table;
  }();
  return glyphs[byte];
}

WindowsConsoleRenderer::WindowsConsoleRenderer(ConsoleBuffer& buffer, bool colour)
    : buffer_(buffer), colour_(colour) {
  Refit();
}

bool WindowsConsoleRenderer::Refit() {
  int columns = 0;
  int rows = 0;
  if (!buffer_.WindowSize(columns, rows)) return false;
  if (columns == window_columns_ && rows == window_rows_) return false;
  window_columns_ = columns;
  window_rows_ = rows;
  too_small_ = columns < kScreenColumns || rows < kLeastTerminalRows;
  rows_ = std::clamp(rows, kLeastTerminalRows, kScreenRows);
  shown_known_ = false;
  cursor_shown_ = -1;
  cursor_row_ = cursor_column_ = 0;
  return true;
}

bool WindowsConsoleRenderer::Present(const ScreenImage& image, PresentReason reason) {
  // A window resized since the last frame is seen here: Windows tells of it only when the
  // keyboard asks for size records, and of a window alone not even then.
  Refit();
  const bool last = reason == PresentReason::kEnd;  // leaves the cursor shown
  const bool visible = image.cursor_visible || last;
  if (too_small_) {
    DrawEnlargeRequest();
    PlaceCursor(last, 1, std::min<int>(kEnlargeRequest.size(), window_columns_));
    return true;
  }
  // Hidden first, shown last: the cursor never stands visible among cells being changed.
  if (!visible) PlaceCursor(false, 0, 0);
  for (int row = 1; row <= rows_; ++row) DrawRow(image.cells[row - 1], row);
  shown_known_ = true;
  if (visible) PlaceCursor(true, std::min(image.cursor_row, rows_), image.cursor_column);
  return true;
}

void WindowsConsoleRenderer::Finish() {
  PlaceCursor(true, cursor_row_, cursor_column_);  // where it stands: shown, not moved
}

void WindowsConsoleRenderer::DrawRow(const std::array<Cell, kScreenColumns>& cells, int row) {
  std::array<ConsoleCell, kScreenColumns> wanted;
  for (int column = 0; column < kScreenColumns; ++column) {
    wanted[column] = ConsoleCell{ConsoleCharacter(cells[column].character),
                                 ConsoleAttribute(cells[column].attribute, colour_)};
  }
  // One write from the first changed cell to the last, so that the console never shows the
  // row half changed.
  auto& shown = shown_[row - 1];
  const auto differs = [&](int column) { return !shown_known_ || shown[column] != wanted[column]; };
  int first = 0;
  while (first < kScreenColumns && !differs(first)) ++first;
  if (first == kScreenColumns) return;
  int last = kScreenColumns - 1;
  while (!differs(last)) --last;
  buffer_.WriteCells(row, first + 1,
                     std::span<const ConsoleCell>(wanted.data() + first, last - first + 1));
  std::copy(wanted.begin() + first, wanted.begin() + last + 1, shown.begin() + first);
}

void WindowsConsoleRenderer::DrawEnlargeRequest() {
  if (shown_known_) return;
  const std::vector<ConsoleCell> blanks(static_cast<std::size_t>(std::max(window_columns_, 0)),
                                        ConsoleCell{u' ', kPlain});
  for (int row = 1; row <= window_rows_; ++row) buffer_.WriteCells(row, 1, blanks);
  std::vector<ConsoleCell> request;
  for (const char byte : kEnlargeRequest.substr(0, static_cast<std::size_t>(window_columns_))) {
    request.push_back(ConsoleCell{static_cast<uint16_t>(byte), kPlain});
  }
  buffer_.WriteCells(1, 1, request);
  shown_known_ = true;  // until the next size change, which repaints every cell
}

void WindowsConsoleRenderer::PlaceCursor(bool visible, int row, int column) {
  if (visible && (row != cursor_row_ || column != cursor_column_)) {
    buffer_.MoveCursor(row, column);
    cursor_row_ = row;
    cursor_column_ = column;
  }
  if (cursor_shown_ != (visible ? 1 : 0)) {
    buffer_.ShowCursor(visible);
    cursor_shown_ = visible ? 1 : 0;
  }
}

}  // namespace zonefix::platform
