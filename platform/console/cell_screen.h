// The display memory of the text screen: 25 x 80 cells, a cursor and the current colours.
// All screen operations act on the cells; a Renderer shows them to the operator.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/console/clock.h"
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

  // Presents the image for the given reason; false when a progress frame cannot be taken now
  // (the output still has an earlier one to send), and the screen offers a later one.
  virtual bool Present(const ScreenImage& image, PresentReason reason) = 0;
  // True when the output shows colours.
  virtual bool ColourDisplay() const = 0;
  // True when the output shows progress frames at all; the same for the renderer's life.
  virtual bool ShowsProgress() const { return true; }
};

// The host's text screen: the operations the program uses, with rows 1-25 and columns 1-80,
// on a cell grid, presented by a Renderer.
class CellScreen {
 public:
  // Presents through `renderer`; `now` gives the steady seconds that pace progress frames.
  explicit CellScreen(Renderer& renderer, std::function<double()> now = SteadySeconds)
      : renderer_(renderer), now_(std::move(now)), shows_progress_(renderer.ShowsProgress()) {}

  // The least time between two progress frames, in seconds: about 30 a second.
  // Shaped for the bytes to the terminal: see the Budgets of ARCHITECTURE.md.
  static constexpr double kProgressFrameSeconds = 1.0 / 30;

  // Moves the cursor to a row and column.
  void MoveCursor(int row, int column);
  // Moves the cursor to a column of the current row.
  void MoveToColumn(int column);
  // Moves the cursor to a row, keeping its column.
  void MoveToRow(int row);
  // Shows or hides the cursor.
  void SetCursorVisible(bool visible) {
    Settle();
    cursor_visible_ = visible;
  }
  // Writes bytes at the cursor in the current colours, with no line end.
  void WriteText(std::string_view bytes);
  // Moves the cursor to column 1 of the next row, scrolling at the bottom.
  void WriteLineEnd();
  // Blanks every cell in the current colours and puts the cursor at row 1, column 1.
  void ClearScreen();
  // Sets the current colours: foreground 0-31 (16-31 blinking), background 0-7.
  void SetColourPair(int foreground, int background);

  int CursorRow() const {
    Settle();
    return row_;
  }
  int CursorColumn() const {
    Settle();
    return column_ > kScreenColumns ? kScreenColumns : column_;
  }
  bool CursorVisible() const {
    Settle();
    return cursor_visible_;
  }
  // The code page 437 byte and attribute byte of a cell.
  uint8_t CharacterAt(int row, int column) const;
  uint8_t AttributeAt(int row, int column) const;
  uint8_t CurrentAttribute() const {
    Settle();
    return attribute_;
  }

  // True when the host display shows colours (decided once at start-up).
  bool ColourDisplay() const { return renderer_.ColourDisplay(); }
  // Brings what the operator sees up to date with the cells. A progress frame too soon after
  // the last one, or one the renderer cannot take yet, is held back (with the writes held
  // for the screen) until a later frame or PresentHeld.
  void Present(PresentReason reason);
  // Shows the progress frame held back, if any, from the cells as they are now: before a
  // bell, which must ring after what came before it.
  void PresentHeld();
  // Sets the writes held back for this screen, or none (nullptr); a progress frame that is not
  // drawn at once leaves them held. Setting other writes, or none, first makes the pending ones.
  void SetDeferredWrites(DeferredWrites* writes);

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
  // Makes the held writes and presents the cells; false when the renderer did not take them.
  [[gnu::noinline]] bool PresentNow(PresentReason reason);

  Renderer& renderer_;
  std::function<double()> now_;  // steady seconds
  bool shows_progress_;          // the renderer's ShowsProgress
  CellGrid cells_{};
  int row_ = 1;     // cursor row, 1-25
  int column_ = 1;  // cursor column, 1-80
  bool cursor_visible_ = true;
  uint8_t attribute_ = 0x07;            // attribute of text written and cells cleared
  DeferredWrites* deferred_ = nullptr;  // writes held back, made before any other operation
  double last_frame_time_ = -1e9;       // when the last progress frame was taken
  bool held_ = false;                   // a progress frame is held back
};

}  // namespace zonefix::platform
