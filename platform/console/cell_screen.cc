#include "platform/console/cell_screen.h"

#include <algorithm>

namespace zonefix::platform {

namespace {

int ClampRow(int row) {
  return std::clamp(row, 1, kScreenRows);
}
int ClampColumn(int column) {
  return std::clamp(column, 1, kScreenColumns);
}

}  // namespace

void CellScreen::MoveCursor(int row, int column) {
  row_ = ClampRow(row);
  column_ = ClampColumn(column);
}

void CellScreen::MoveToColumn(int column) {
  column_ = ClampColumn(column);
}

void CellScreen::MoveToRow(int row) {
  row_ = ClampRow(row);
}

void CellScreen::WriteText(std::string_view bytes) {
  // Like the BIOS teletype output: each byte fills one cell, wrapping after column 80 and
  // scrolling after row 25. Control bytes are cells too; they show as their glyphs. The
  // bytes go in runs, one for each row they reach.
  while (!bytes.empty()) {
    if (column_ > kScreenColumns) WriteLineEnd();
    const std::size_t run =
        std::min(bytes.size(), static_cast<std::size_t>(kScreenColumns - column_ + 1));
    Cell* cell = &cells_[row_ - 1][column_ - 1];
    for (std::size_t i = 0; i < run; ++i) {
      cell[i] = Cell{static_cast<uint8_t>(bytes[i]), attribute_};
    }
    // After the last column the cursor rests there until the next byte wraps it.
    column_ += static_cast<int>(run);
    bytes.remove_prefix(run);
  }
}

void CellScreen::WriteLineEnd() {
  column_ = 1;
  if (row_ == kScreenRows) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void CellScreen::ClearScreen() {
  for (auto& row : cells_) row.fill(Cell{' ', attribute_});
  row_ = 1;
  column_ = 1;
}

uint8_t TextAttribute(int foreground, int background) {
  const int blink = foreground >= 16 && foreground <= 31 ? 0x80 : 0;
  const int colour = blink ? foreground - 16 : foreground;
  return static_cast<uint8_t>((blink + background * 16 + colour) & 0xFF);
}

void CellScreen::SetColourPair(int foreground, int background) {
  attribute_ = TextAttribute(foreground, background);
}

uint8_t CellScreen::CharacterAt(int row, int column) const {
  return cells_[ClampRow(row) - 1][ClampColumn(column) - 1].character;
}

uint8_t CellScreen::AttributeAt(int row, int column) const {
  return cells_[ClampRow(row) - 1][ClampColumn(column) - 1].attribute;
}

void CellScreen::Present(PresentReason reason) {
  renderer_.Present(ScreenImage{cells_, row_, std::min(column_, kScreenColumns), cursorVisible_},
                    reason);
}

void CellScreen::ScrollUp() {
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(Cell{' ', attribute_});
}

}  // namespace zonefix::platform
