// Shows the cells on a VT/ANSI terminal's main screen, sending only what changed.
#pragma once

#include <functional>
#include <string>

#include "platform/console/cell_screen.h"
#include "platform/console/clock.h"
#include "platform/console/output_sink.h"

namespace zonefix::platform {

class TerminalRenderer : public Renderer {
 public:
  // `colour` false draws plain (bold, blink and reverse only); `now` gives steady seconds.
  TerminalRenderer(OutputSink& output, bool colour, std::function<double()> now = SteadySeconds);

  // Writes the difference to what the terminal shows in one piece; during long work at most
  // about 30 frames a second, the others held back until the next frame or the bell. A held
  // frame is drawn from the cells as they are then, so they must outlive it.
  void Present(const ScreenImage& image, PresentReason reason) override;
  bool ColourDisplay() const override { return colour_; }
  // True when a progress frame presented now would be drawn, not held back.
  bool FrameDue() override;
  bool HoldsFrames() const override { return true; }
  // Holds back a progress frame, as Present does one that is not due.
  void Hold(const ScreenImage& image) override;

  // Rings the terminal bell, in a write of its own after any held-back frame.
  void Bell();
  // Shows any held-back frame and leaves attributes reset and the cursor visible.
  void Finish();
  // Forgets what the terminal shows, so that the next frame repaints every cell (after the
  // terminal was used by others, as during a job stop).
  void Invalidate();
  // Fits the screen to a terminal of `columns` x `rows` and repaints it on the next frame:
  // 25 rows or more show every row, 24 leave off row 25 (only the frame's bottom line), and
  // a smaller terminal shows a one-line request to enlarge it in place of the cells.
  void set_terminal_size(int columns, int rows);

 private:
  // A progress frame held back: only where its cells are, read when it is drawn, and its
  // cursor, so that holding a frame costs nothing but these few words.
  struct Held {
    const CellGrid* cells = nullptr;  // the screen's own cells; nullptr: no frame is held
    int cursor_row = 1;               // its cursor
    int cursor_column = 1;
    bool cursor_visible = true;
  };

  // Appends to `frame` the bytes that bring the terminal up to date with `image`: the fewest
  // this encoder finds for the same cells. The `last` frame leaves the rendition reset and
  // the cursor shown.
  void Draw(const ScreenImage& image, bool last, std::string& frame);
  // Appends, once, the request to enlarge a terminal too small for the screen.
  void DrawEnlargeRequest(std::string& frame);
  // Appends the bytes that bring the changed cells of `row` from column `from` on up to date.
  void DrawRow(const ScreenImage& image, int row, int from, std::string& frame);
  // Appends the shortest way this encoder knows to put the terminal's cursor at row, column.
  void AppendMove(int row, int column, std::string& frame);
  // Appends what makes `attribute` the rendition in force, if it is not already.
  void AppendAttribute(uint8_t attribute, std::string& frame);
  // Appends what resets the rendition, if it is not already reset.
  void AppendReset(std::string& frame);
  // Erases the whole screen to the terminal's own colours, recording it in shown_.
  void AppendClear(std::string& frame);
  // True when the cell looks, on the terminal, like one erased with the rendition reset.
  bool Erasable(const Cell& cell) const;
  // Writes the held-back frame, if there is one.
  void FlushHeld();

  OutputSink& output_;
  bool colour_;                  // colour codes sent; plain otherwise
  std::function<double()> now_;  // steady seconds
  CellGrid shown_{};             // what the terminal shows
  bool shown_known_ = false;     // false until the first frame has drawn every cell
  int terminal_row_ = 0;         // terminal cursor, 0 when unknown
  int terminal_column_ = 0;
  int terminal_attribute_ = -1;       // attribute in force on the terminal, -1 unknown, -2 reset
  int terminal_cursor_visible_ = -1;  // 1 shown, 0 hidden, -1 unknown
  double last_frame_time_ = -1e9;     // when the last progress frame was written
  Held held_{};                       // the progress frame held back, if any
  bool finished_ = false;             // the terminal was left in its plain state
  int rows_ = kScreenRows;            // screen rows the terminal shows
  int columns_ = kScreenColumns;      // terminal columns
  bool too_small_ = false;            // the terminal cannot show the screen's rows 1 to 24
};

}  // namespace zonefix::platform
