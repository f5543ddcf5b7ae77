// The display memory of the text screen: 25 x 80 cells, a cursor and the current colours.
// All screen operations act on the cells; a Renderer shows them to the operator.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/console/screen.h"

namespace zonefix::platform {

struct Cell {
  uint8_t character = ' ';   // code page 437 byte
  uint8_t attribute = 0x07;  // background x 16 + foreground, bit 7 blink
  bool operator==(const Cell&) const = default;
};

using CellGrid = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;

// The attribute byte of a colour pair: background x 16 + foreground, with bit 7 set and
// bits 0-3 the colour for a blinking foreground of 16-31.
uint8_t TextAttribute(int foreground, int background);

// A snapshot of everything a renderer needs to show the screen.
struct ScreenImage {
  const CellGrid& cells;
  int cursor_row;     // 1-25
  int cursor_column;  // 1-80
  bool cursor_visible;
};

// Shows screen images to the operator (terminal, plain text, or a test recorder).
class Renderer {
 public:
  virtual ~Renderer() = default;

  // Presents the image for the given reason.
  virtual void Present(const ScreenImage& image, PresentReason reason) = 0;
  // True when a progress frame presented now would be drawn at once; a renderer that draws
  // every frame says so.
  virtual bool FrameDue() { return true; }
  // True when a progress frame that is not due is kept by Hold, not dropped; the same for the
  // renderer's whole life.
  virtual bool HoldsFrames() const { return false; }
  // Keeps a progress frame that is not due, to be drawn later from the cells as they are then.
  virtual void Hold(const ScreenImage& image) { static_cast<void>(image); }
  // True when the output shows colours.
  virtual bool ColourDisplay() const = 0;
};

// The screen every host uses: operations on a cell grid, presentation by a Renderer.
class CellScreen : public Screen {
 public:
  explicit CellScreen(Renderer& renderer) : renderer_(renderer) {}

  void MoveCursor(int row, int column) override;
  void MoveToColumn(int column) override;
  void MoveToRow(int row) override;
  void SetCursorVisible(bool visible) override {
    Settle();
    cursor_visible_ = visible;
  }
  void WriteText(std::string_view bytes) override;
  void WriteLineEnd() override;
  void ClearScreen() override;
  void SetColourPair(int foreground, int background) override;

  int CursorRow() const override {
    Settle();
    return row_;
  }
  int CursorColumn() const override {
    Settle();
    return column_ > kScreenColumns ? kScreenColumns : column_;
  }
  bool CursorVisible() const override {
    Settle();
    return cursor_visible_;
  }
  uint8_t CharacterAt(int row, int column) const override;
  uint8_t AttributeAt(int row, int column) const override;
  uint8_t CurrentAttribute() const {
    Settle();
    return attribute_;
  }

  bool ColourDisplay() const override { return renderer_.ColourDisplay(); }
  void Present(PresentReason reason) override;
  void SetDeferredWrites(DeferredWrites* writes) override;

  const CellGrid& Cells() const {
    Settle();
    return cells_;
  }

 private:
  // Makes the held-back writes, if any: what the screen holds includes them. The cells are
  // complete only after it, so reading them settles too.
  void Settle() const {
    if (deferred_ != nullptr && deferred_->Pending()) {
      deferred_->Make(const_cast<CellScreen&>(*this));
    }
  }
  void ScrollUp();
  // Hands the renderer the frame of a progress Present that is not due, with the cells before
  // the held writes and the cursor after them.
  void HoldFrame();
  // Makes the held writes and presents the cells.
  void PresentNow(PresentReason reason);

  Renderer& renderer_;
  CellGrid cells_{};
  int row_ = 1;     // cursor row, 1-25
  int column_ = 1;  // cursor column, 1-80
  bool cursor_visible_ = true;
  uint8_t attribute_ = 0x07;            // attribute of text written and cells cleared
  DeferredWrites* deferred_ = nullptr;  // writes held back, made before any other operation
  bool holds_frames_ = false;           // the renderer's HoldsFrames, taken with deferred_
};

}  // namespace zonefix::platform
