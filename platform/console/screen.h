// The host text screen: 25 rows of 80 cells, each a code page 437 byte and an attribute byte.
#pragma once

#include <cstdint>
#include <string_view>

namespace zonefix::platform {

inline constexpr int kScreenRows = 25;
// The fewest terminal rows that show the screen: row 25 holds only the frame's bottom line.
inline constexpr int kLeastTerminalRows = 24;
inline constexpr int kScreenColumns = 80;

// Why the screen is being shown now; renderers decide what each reason costs.
enum class PresentReason {
  kProgress,     // work is going on; a renderer may skip frames to stay near 30 a second
  kBeforeKey,    // the program is about to wait for a keystroke
  kBeforePause,  // the program is about to wait out a timed pause
  kEnd,          // the program is ending; this is the last screen
};

class Screen;

// Writes to the screen that their owner holds back, for work that changes a few cells many
// times between two frames: the screen makes them before any other operation on it, and
// before any frame that shows the cells.
class DeferredWrites {
 public:
  virtual ~DeferredWrites() = default;

  // True when writes are held back. Not virtual: the screen asks before every operation.
  bool Pending() const { return pending_; }
  // Makes the held-back writes on `screen` (clearing Pending first, as they use the screen).
  virtual void Make(Screen& screen) = 0;
  // Where the cursor stands once they are made: row and column, as CursorRow and CursorColumn.
  virtual void CursorAfter(int& row, int& column) const = 0;

 protected:
  // Kept by the owner: true from the first write held back until Make.
  void set_pending(bool pending) { pending_ = pending; }

 private:
  bool pending_ = false;  // writes are held back
};

// The text-screen operations the program uses, with rows 1-25 and columns 1-80.
// Abstract so that tests can read cells; every implementation keeps the same cell model.
class Screen {
 public:
  virtual ~Screen() = default;

  // Moves the cursor to a row and column.
  virtual void MoveCursor(int row, int column) = 0;
  // Moves the cursor to a column of the current row.
  virtual void MoveToColumn(int column) = 0;
  // Moves the cursor to a row, keeping its column.
  virtual void MoveToRow(int row) = 0;
  // Shows or hides the cursor.
  virtual void SetCursorVisible(bool visible) = 0;
  // Writes bytes at the cursor in the current colours, with no line end.
  virtual void WriteText(std::string_view bytes) = 0;
  // Moves the cursor to column 1 of the next row, scrolling at the bottom.
  virtual void WriteLineEnd() = 0;
  // Blanks every cell in the current colours and puts the cursor at row 1, column 1.
  virtual void ClearScreen() = 0;
  // Sets the current colours: foreground 0-31 (16-31 blinking), background 0-7.
  virtual void SetColourPair(int foreground, int background) = 0;

  virtual int CursorRow() const = 0;
  virtual int CursorColumn() const = 0;
  virtual bool CursorVisible() const = 0;
  // The code page 437 byte and attribute byte of a cell.
  virtual uint8_t CharacterAt(int row, int column) const = 0;
  virtual uint8_t AttributeAt(int row, int column) const = 0;

  // True when the host display shows colours (decided once at start-up).
  virtual bool ColourDisplay() const = 0;
  // Brings what the operator sees up to date with the cells.
  virtual void Present(PresentReason reason) = 0;
  // Sets the writes held back for this screen, or none (nullptr); a progress frame that is not
  // drawn at once leaves them held. Setting other writes, or none, first makes the pending ones.
  virtual void SetDeferredWrites(DeferredWrites* writes) = 0;
};

}  // namespace zonefix::platform
