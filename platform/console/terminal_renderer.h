// Shows the cells on a VT/ANSI terminal's main screen, sending only what changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console/cell_screen.h"
#include "platform/console/cp437.h"
#include "platform/console/output_sink.h"
#include "platform/console/terminal_abilities.h"

namespace zonefix::platform {

class TerminalRenderer : public Renderer {
 public:
  // `colour` false draws plain (bold, blink and reverse only); `glyphs` shows each cell's byte
  // in the terminal's character set; `abilities` are the sequences the terminal takes, the
  // only ones written.
  TerminalRenderer(OutputSink& output, bool colour, const GlyphSet& glyphs = Utf8Glyphs(),
                   const TerminalAbilities& abilities = TerminalAbilities());

  // Writes the difference to what the terminal shows in one piece. A progress frame is
  // queued without a wait, and refused (false) while the output still has bytes of an
  // earlier one: the next frame taken brings the terminal to the newest cells at once.
  bool Present(const ScreenImage& image, PresentReason reason) override;
  bool ColourDisplay() const override { return colour_; }

  // Rings the terminal bell, in a write of its own after what was written before.
  void Bell();
  // Leaves attributes reset and the cursor visible.
  void Finish();
  // Forgets what the terminal shows, so that the next frame repaints every cell (after the
  // terminal was used by others, as during a job stop).
  void Invalidate();
  // Fits the screen to a terminal of `columns` x `rows` and repaints it on the next frame:
  // 25 rows or more show every row, 24 leave off row 25 (only the frame's bottom line), and
  // a smaller terminal shows a one-line request to enlarge it in place of the cells.
  void set_terminal_size(int columns, int rows);

 private:
  // ShownCell::erased of a cell a glyph was written to.
  static constexpr int8_t kWritten = -2;

  // What one terminal cell shows: a glyph written in an attribute, or a blank an erase left,
  // which shows its background and nothing else.
  struct ShownCell {
    uint8_t character = ' ';   // code page 437 byte
    uint8_t attribute = 0x07;  // the attribute it was written in; unused when erased
    int8_t erased = kWritten;  // kWritten, or the background an erase left: -1 the terminal's
                               // own (the rendition reset), 0-7 a colour
  };
  using ShownGrid = std::array<std::array<ShownCell, kScreenColumns>, kScreenRows>;
  using CellRow = std::array<Cell, kScreenColumns>;
  // Appends to `frame` the bytes that bring the terminal up to date with `image`, in one pass
  // over the cells that changed (after an erase of the whole screen where that leaves more
  // cells right than it takes away). The `last` frame leaves the rendition reset and the
  // cursor shown.
  void Draw(const ScreenImage& image, bool last, std::string& frame);
  // Appends, once, the request to enlarge a terminal too small for the screen.
  void DrawEnlargeRequest(std::string& frame);
  // Appends the bytes that bring the cells of `row` up to date.
  void DrawRow(const CellRow& cells, int row, std::string& frame);
  // Brings the terminal's cursor to `column` of `row`, by a move or by writing again the
  // cells before it where that is shorter.
  void PlaceCursor(const CellRow& cells, int row, int column, std::string& frame);
  // Erases the blanks from `column` of `row` on where that is shorter than writing them,
  // and gives the last column that needed it; 0 when they are better written.
  int EraseRun(const CellRow& cells, int row, int column, std::string& frame);
  // Writes the cell at `column` of `row`, the cursor being there.
  void Put(const CellRow& cells, int row, int column, std::string& frame);
  // The attribute (or the reset rendition) to erase the screen in so that it leaves the
  // background `look_index` (-1 the terminal's own, 0-7 a colour, plus one) for `image`.
  int ClearAttribute(const ScreenImage& image, int look_index) const;
  // Erases the whole screen in `attribute`, first moving the cursor to the top left when
  // `home`, recording it in shown_.
  void AppendClear(int attribute, bool home, std::string& frame);
  // What a cell shows once erased in `attribute` (or the reset rendition).
  ShownCell ErasedIn(int attribute) const;
  // Moves the terminal's cursor to the screen's by the shortest move this encoder knows, if
  // it is not there.
  void PlaceShownCursor(std::string& frame);
  // Appends what makes `attribute` (or the reset rendition) the one in force, if it is not.
  void AppendAttribute(int attribute, std::string& frame);
  // Appends what shows or hides the cursor, where the terminal can, if it is not so already.
  void SetCursorVisibility(bool visible, std::string& frame);
  // Appends what resets the rendition, if it is not already reset.
  void AppendReset(std::string& frame);
  // True when the terminal cell shows what `cell` asks for; `exact` asks also for its
  // foreground, which a blank shows only under a shown cursor.
  bool LooksRight(const ShownCell& shown, const Cell& cell, bool exact) const;
  // The same for the cell at `column` of `row` against shown_.
  bool Right(const CellRow& cells, int row, int column) const;
  // True when a blank in `attribute` (or the reset rendition) looks like `cell`'s blank.
  bool BlankLooksAlike(int attribute, const Cell& cell) const;
  // The attribute `cell` is best written in when `current` is in force: `current` itself
  // for a blank that shows the same in it, else the cell's own.
  int WriteAttribute(int current, const Cell& cell, bool exact) const;
  // Bytes of writing `cell` with `attribute` in force, which it then updates.
  std::size_t WriteCost(int& attribute, const Cell& cell, bool exact) const;

  OutputSink& output_;
  bool colour_;               // colour codes sent; plain otherwise
  GlyphSet glyphs_;           // the terminal's text for each cell's byte
  TerminalAbilities can_;     // the sequences the terminal takes
  ShownGrid shown_{};         // what the terminal shows
  bool shown_known_ = false;  // false until the first frame has drawn every cell
  int terminal_row_ = 0;      // terminal cursor, 0 when unknown
  int terminal_column_ = 0;
  int terminal_attribute_ = -1;       // attribute in force on the terminal, -1 unknown, -2 reset
  int terminal_cursor_visible_ = -1;  // 1 shown, 0 hidden, -1 unknown
  bool finished_ = false;             // the terminal was left in its plain state
  int rows_ = kScreenRows;            // screen rows the terminal shows
  int columns_ = kScreenColumns;      // terminal columns
  bool too_small_ = false;            // the terminal cannot show the screen's rows 1 to 24
  // The terminal is known to be 80 columns wide and at most 25 rows high, so that an erase in
  // colours reaches no cell beyond the screen's.
  bool fits_ = false;
  int exact_row_ = 0;  // the cell under the shown cursor, 0 when it is hidden
  int exact_column_ = 0;
  int cursor_row_ = 1;  // the screen's cursor as last drawn, shown there or hidden anywhere
  int cursor_column_ = 1;
  // For each attribute, the backgrounds (-1 the terminal's own, 0-7, plus one, as bits) an
  // erase may leave where its blank is wanted.
  std::array<uint16_t, 256> erase_looks_{};
};

}  // namespace zonefix::platform
