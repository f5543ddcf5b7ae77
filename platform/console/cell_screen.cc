#include "platform/console/cell_screen.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zonefix::platform {

namespace {

int ClampRow(int row) {
  return std::clamp(row, 1, kScreenRows);
}
int ClampColumn(int column) {
  return std::clamp(column, 1, kScreenColumns);
}

// Puts `count` bytes into the cells from `cells` on, all with `attribute`. Where a cell is the
// character byte then the attribute byte of one little-endian 16-bit word, four go at a time.
void FillRun(Cell* cells, const char* bytes, std::size_t count, uint8_t attribute) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little && sizeof(Cell) == 2 &&
                offsetof(Cell, character) == 0) {
    const uint64_t attributes = 0x0100010001000100ull * attribute;
    for (; i + 4 <= count; i += 4) {
      uint32_t four = 0;
      std::memcpy(&four, bytes + i, sizeof four);
      uint64_t spread = four;
      spread = (spread | spread << 16) & 0x0000FFFF0000FFFFull;
      spread = (spread | spread << 8) & 0x00FF00FF00FF00FFull;
      spread |= attributes;
      std::memcpy(static_cast<void*>(cells + i), &spread, sizeof spread);
    }
  }
  for (; i < count; ++i) cells[i] = Cell{static_cast<uint8_t>(bytes[i]), attribute};
}

}  // namespace

void CellScreen::MoveCursor(int row, int column) {
  Settle();
  row_ = ClampRow(row);
  column_ = ClampColumn(column);
}

void CellScreen::MoveToColumn(int column) {
  Settle();
  column_ = ClampColumn(column);
}

void CellScreen::MoveToRow(int row) {
  Settle();
  row_ = ClampRow(row);
}

void CellScreen::WriteText(std::string_view bytes) {
  Settle();
  // Like the BIOS teletype output: each byte fills one cell, wrapping after column 80 and
  // scrolling after row 25. Control bytes are cells too; they show as their glyphs. The
  // bytes go in runs, one for each row they reach.
  while (!bytes.empty()) {
    if (column_ > kScreenColumns) WriteLineEnd();
    const std::size_t run =
        std::min(bytes.size(), static_cast<std::size_t>(kScreenColumns - column_ + 1));
    FillRun(&cells_[row_ - 1][column_ - 1], bytes.data(), run, attribute_);
    // After the last column the cursor rests there until the next byte wraps it.
    column_ += static_cast<int>(run);
    bytes.remove_prefix(run);
  }
}

void CellScreen::WriteLineEnd() {
  Settle();
  column_ = 1;
  if (row_ == kScreenRows) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void CellScreen::ClearScreen() {
  Settle();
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
  Settle();
  attribute_ = TextAttribute(foreground, background);
}

uint8_t CellScreen::CharacterAt(int row, int column) const {
  Settle();
  return cells_[ClampRow(row) - 1][ClampColumn(column) - 1].character;
}

uint8_t CellScreen::AttributeAt(int row, int column) const {
  Settle();
  return cells_[ClampRow(row) - 1][ClampColumn(column) - 1].attribute;
}

void CellScreen::Present(PresentReason reason) {
  if (reason == PresentReason::kProgress) {
    if (!shows_progress_) return;
    // Too soon: the held writes stay held, and the frame drawn later reads the cells then.
    const double now = now_();
    if (now - last_frame_time_ < kProgressFrameSeconds) {
      held_ = true;
      return;
    }
    last_frame_time_ = now;
  }
  held_ = !PresentNow(reason);
}

void CellScreen::PresentHeld() {
  if (held_) held_ = !PresentNow(PresentReason::kProgress);
}

bool CellScreen::PresentNow(PresentReason reason) {
  Settle();
  return renderer_.Present(
      ScreenImage{cells_, row_, std::min(column_, kScreenColumns), cursor_visible_}, reason);
}

void CellScreen::SetDeferredWrites(DeferredWrites* writes) {
  Settle();
  deferred_ = writes;
}

void CellScreen::ScrollUp() {
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(Cell{' ', attribute_});
}

}  // namespace zonefix::platform
