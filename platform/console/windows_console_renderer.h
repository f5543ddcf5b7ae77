// Shows the cells in a Windows console through the console API: cells with their attributes
// written into the screen buffer, the cursor placed and shown or hidden by the console. No
// escape sequence is sent, so the screen is the same in every console, and a write never
// moves the console's cursor, so the bottom-right cell scrolls nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/console/cell_screen.h"

namespace zonefix::platform {

// One cell of a console screen buffer: a UTF-16 character and a console attribute.
struct ConsoleCell {
  uint16_t character = u' ';
  uint16_t attribute = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};

// The screen buffer of a console as the renderer uses it, rows and columns 1-based from the
// top left of its visible window. Abstract so that tests can read what was written.
class ConsoleBuffer {
 public:
  virtual ~ConsoleBuffer() = default;

  // The visible window's size; false when it cannot be read.
  virtual bool WindowSize(int& columns, int& rows) = 0;
  // Writes `cells` from `column` of `row` on, all on that row; the cursor does not move.
  virtual void WriteCells(int row, int column, std::span<const ConsoleCell> cells) = 0;
  // Puts the console's cursor at `row`, `column`.
  virtual void MoveCursor(int row, int column) = 0;
  // Shows or hides the console's cursor.
  virtual void ShowCursor(bool visible) = 0;
};

class WindowsConsoleRenderer : public Renderer {
 public:
  // `colour` false draws plain (bright and reverse only). Takes the window's size at once.
  WindowsConsoleRenderer(ConsoleBuffer& buffer, bool colour);

  // Writes the cells that differ from what the console shows, one write a row that has any.
  bool Present(const ScreenImage& image, PresentReason reason) override;
  bool ColourDisplay() const override { return colour_; }

  // Leaves the cursor shown.
  void Finish();
  // Reads the window's size again; when it changed, the next frame repaints every cell: 25
  // rows or more show every row, 24 leave off row 25, and a window smaller than 80 x 24
  // shows a one-line request to enlarge it in place of the cells. True when it changed.
  bool Refit();

  // The console attribute a cell attribute is shown in: its colours without blink, which a
  // console cannot show; plain, white on black, bright where the foreground is, black on
  // white where the background is not black.
  static uint16_t ConsoleAttribute(uint8_t attribute, bool colour);
  // The UTF-16 character of the glyph a code page 437 byte shows.
  static uint16_t ConsoleCharacter(uint8_t byte);

 private:
  using ShownGrid = std::array<std::array<ConsoleCell, kScreenColumns>, kScreenRows>;

  // Writes the changed cells of screen row `row`, and the unchanged ones between them.
  void DrawRow(const std::array<Cell, kScreenColumns>& cells, int row);
  // Blanks the window and writes the request to enlarge it, once after each size change.
  void DrawEnlargeRequest();
  // Shows or hides the console's cursor at `row`, `column`, telling the console only changes.
  void PlaceCursor(bool visible, int row, int column);

  ConsoleBuffer& buffer_;
  bool colour_;               // the colours shown; plain otherwise
  ShownGrid shown_{};         // what the console shows in the screen's cells
  bool shown_known_ = false;  // false until a frame has written every cell
  int window_columns_ = 0;    // the window as last read, 0 when not known
  int window_rows_ = 0;
  int rows_ = kScreenRows;  // screen rows the window shows
  bool too_small_ = false;  // the window cannot show the screen's rows 1 to 24
  int cursor_shown_ = -1;   // the console's cursor: 1 shown, 0 hidden, -1 not known
  int cursor_row_ = 0;      // where the console's cursor was put, 0 when not known
  int cursor_column_ = 0;
};

}  // namespace zonefix::platform
