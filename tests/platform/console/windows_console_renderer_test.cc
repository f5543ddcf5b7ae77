#include "platform/console/windows_console_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zonefix::platform {
namespace {

// A console's window of cells that records every call the renderer makes.
class RecordingBuffer : public ConsoleBuffer {
 public:
  struct Write {
    int row;
    int column;
    int count;
  };

  RecordingBuffer(int columns, int rows) { Resize(columns, rows); }

  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    cells_.assign(static_cast<std::size_t>(rows), std::vector<ConsoleCell>(columns, {u'?', 0}));
  }

  bool WindowSize(int& columns, int& rows) override {
    columns = columns_;
    rows = rows_;
    return true;
  }
  void WriteCells(int row, int column, std::span<const ConsoleCell> cells) override {
    // Nothing may land outside the window: the console would not take it.
    ASSERT_GE(row, 1);
    ASSERT_LE(row, rows_);
    ASSERT_GE(column, 1);
    ASSERT_LE(column - 1 + static_cast<int>(cells.size()), columns_);
    writes.push_back({row, column, static_cast<int>(cells.size())});
    calls.push_back("write");
    for (std::size_t i = 0; i < cells.size(); ++i) cells_[row - 1][column - 1 + i] = cells[i];
  }
  void MoveCursor(int row, int column) override {
    cursor_row = row;
    cursor_column = column;
    calls.push_back("move");
  }
  void ShowCursor(bool visible) override {
    cursor_visible = visible;
    calls.push_back(visible ? "show" : "hide");
  }

  const ConsoleCell& At(int row, int column) const { return cells_[row - 1][column - 1]; }
  // The characters of `row` as ASCII, '?' for any other.
  std::string Text(int row) const {
    std::string text;
    for (const ConsoleCell& cell : cells_[row - 1]) {
      text += cell.character < 0x80 ? static_cast<char>(cell.character) : '?';
    }
    return text;
  }
  void Forget() {
    writes.clear();
    calls.clear();
  }

  std::vector<Write> writes;
  std::vector<std::string> calls;
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = true;

 private:
  int columns_ = 0;
  int rows_ = 0;
  std::vector<std::vector<ConsoleCell>> cells_;
};

// A screen of cells with a cursor, drawn by hand.
struct Frame {
  CellGrid cells{};
  int row = 1;
  int column = 1;
  bool visible = true;

  ScreenImage Image() const { return ScreenImage{cells, row, column, visible}; }
  void Put(int at_row, int at_column, std::string_view text, uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      cells[at_row - 1][at_column - 1 + i] = Cell{static_cast<uint8_t>(text[i]), attribute};
    }
  }
};

// A frame with the box corners of the title frame, in light cyan on blue, everywhere else
// blue blanks.
Frame BoxFrame() {
  Frame frame;
  for (auto& row : frame.cells) row.fill(Cell{' ', 0x1B});
  frame.Put(1, 1, "\xc9", 0x1B);
  frame.Put(1, 79, "\xbb", 0x1B);
  frame.Put(25, 1, "\xc8", 0x1B);
  frame.Put(25, 80, "Z", 0x1E);  // the bottom-right cell, which must not scroll
  return frame;
}

TEST(WindowsConsoleRendererTest, FirstFrameWritesEveryCellOnceWithItsGlyphAndColours) {
  RecordingBuffer buffer(80, 25);
  WindowsConsoleRenderer renderer(buffer, true);
  Frame frame = BoxFrame();
  frame.row = 15;
  frame.column = 41;
  renderer.Present(frame.Image(), PresentReason::kBeforeKey);

  std::vector<std::vector<int>> times(25, std::vector<int>(80, 0));
  for (const auto& write : buffer.writes) {
    for (int i = 0; i < write.count; ++i) ++times[write.row - 1][write.column - 1 + i];
  }
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(times[row - 1][column - 1], 1) << row << "," << column;
    }
  }
  EXPECT_EQ(buffer.At(1, 1), (ConsoleCell{u'\u2554', 0x1B}));   // ╔
  EXPECT_EQ(buffer.At(1, 79), (ConsoleCell{u'\u2557', 0x1B}));  // ╗
  EXPECT_EQ(buffer.At(25, 1), (ConsoleCell{u'\u255A', 0x1B}));  // ╚
  EXPECT_EQ(buffer.At(25, 80), (ConsoleCell{u'Z', 0x1E}));
  EXPECT_EQ(buffer.At(12, 40), (ConsoleCell{u' ', 0x1B}));
  EXPECT_EQ(buffer.cursor_row, 15);
  EXPECT_EQ(buffer.cursor_column, 41);
  EXPECT_TRUE(buffer.cursor_visible);
}

TEST(WindowsConsoleRendererTest, LaterFramesWriteOnlyTheChangedRowsFromFirstToLastChange) {
  RecordingBuffer buffer(80, 25);
  WindowsConsoleRenderer renderer(buffer, true);
  Frame frame = BoxFrame();
  renderer.Present(frame.Image(), PresentReason::kBeforeKey);
  buffer.Forget();

  // The same cells again: nothing to write, nothing to tell the cursor.
  renderer.Present(frame.Image(), PresentReason::kBeforeKey);
  EXPECT_TRUE(buffer.calls.empty());

  // Two runs on one row (one write), a cell on another, and a new colour for a blank.
  frame.Put(11, 35, "Anna", 0x1E);
  frame.Put(11, 50, "Lee", 0x1E);
  frame.Put(19, 35, "7", 0x1E);
  frame.Put(24, 2, " ", 0x4F);
  renderer.Present(frame.Image(), PresentReason::kBeforeKey);
  ASSERT_EQ(buffer.writes.size(), 3u);
  const std::vector<std::vector<int>> expected = {{11, 35, 18}, {19, 35, 1}, {24, 2, 1}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(buffer.writes[i].row, expected[i][0]);
    EXPECT_EQ(buffer.writes[i].column, expected[i][1]);
    EXPECT_EQ(buffer.writes[i].count, expected[i][2]);
  }
  EXPECT_EQ(buffer.Text(11).substr(34, 19), "Anna           Lee ");
}

TEST(WindowsConsoleRendererTest, CursorIsHiddenBeforeCellsChangeAndShownAfterTheLastFrame) {
  RecordingBuffer buffer(80, 25);
  WindowsConsoleRenderer renderer(buffer, true);
  Frame frame = BoxFrame();
  frame.visible = false;
  renderer.Present(frame.Image(), PresentReason::kBeforeKey);
  ASSERT_FALSE(buffer.calls.empty());
  EXPECT_EQ(buffer.calls.front(), "hide");
  EXPECT_FALSE(buffer.cursor_visible);

  // The last screen shows the cursor where the screen's stands, after its cells.
  buffer.Forget();
  frame.Put(23, 2, "bye", 0x07);
  frame.row = 23;
  frame.column = 1;
  renderer.Present(frame.Image(), PresentReason::kEnd);
  const std::vector<std::string> calls = {"write", "move", "show"};
  EXPECT_EQ(buffer.calls, calls);
  EXPECT_EQ(buffer.cursor_row, 23);
  EXPECT_EQ(buffer.cursor_column, 1);
  EXPECT_TRUE(buffer.cursor_visible);
}

TEST(WindowsConsoleRendererTest, WindowOf24RowsLeavesOffRow25) {
  RecordingBuffer buffer(80, 24);
  WindowsConsoleRenderer renderer(buffer, true);
  Frame frame = BoxFrame();
  frame.row = 25;
  frame.column = 10;
  renderer.Present(frame.Image(), PresentReason::kBeforeKey);
  for (const auto& write : buffer.writes) EXPECT_LE(write.row, 24);
  EXPECT_EQ(buffer.At(1, 1).character, u'\u2554');
  EXPECT_EQ(buffer.cursor_row, 24);
  EXPECT_EQ(buffer.cursor_column, 10);
}

TEST(WindowsConsoleRendererTest, SmallWindowShowsTheRequestAndALargerOneTheWholeScreenAgain) {
  RecordingBuffer buffer(80, 25);
  WindowsConsoleRenderer renderer(buffer, true);
  Frame frame = BoxFrame();
  renderer.Present(frame.Image(), PresentReason::kBeforeKey);

  buffer.Resize(60, 20);
  EXPECT_TRUE(renderer.Refit());
  EXPECT_FALSE(renderer.Refit());  // no change since
  renderer.Present(frame.Image(), PresentReason::kBeforeKey);
  EXPECT_EQ(buffer.Text(1), "zonefix: please enlarge the console to 80x24 or more        ");
  EXPECT_EQ(buffer.Text(20), std::string(60, ' '));
  EXPECT_FALSE(buffer.cursor_visible);
  // Shown once: later frames write nothing while the window stays small.
  buffer.Forget();
  frame.Put(11, 35, "Anna", 0x1E);
  renderer.Present(frame.Image(), PresentReason::kBeforeKey);
  EXPECT_TRUE(buffer.writes.empty());

  // Back to 80 x 25, seen at the next frame without a Refit: every cell is written again.
  buffer.Resize(80, 25);
  renderer.Present(frame.Image(), PresentReason::kBeforeKey);
  int written = 0;
  for (const auto& write : buffer.writes) written += write.count;
  EXPECT_EQ(written, 80 * 25);
  EXPECT_EQ(buffer.Text(11).substr(34, 4), "Anna");
  EXPECT_EQ(buffer.At(25, 80), (ConsoleCell{u'Z', 0x1E}));
}

TEST(WindowsConsoleRendererTest, AttributesAndGlyphs) {
  struct Case {
    uint8_t attribute;
    bool colour;
    uint16_t shown;
  };
  const Case cases[] = {
      {0x1B, true, 0x1B},   // light cyan on blue as it is
      {0x1E, true, 0x1E},   // yellow on blue
      {0x9E, true, 0x1E},   // blink dropped, not a light background
      {0x07, false, 0x07},  // plain
      {0x0F, false, 0x0F},  // bright
      {0x0B, false, 0x0F},  // a colour shown bright, without its colour
      {0x70, false, 0x70},  // reverse
      {0x1E, false, 0x78},  // on a colour: reverse, bright kept
      {0x87, false, 0x07},  // blink dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsConsoleRenderer::ConsoleAttribute(c.attribute, c.colour), c.shown)
        << int{c.attribute} << " colour " << c.colour;
  }
  EXPECT_EQ(WindowsConsoleRenderer::ConsoleCharacter(0x00), u' ');
  EXPECT_EQ(WindowsConsoleRenderer::ConsoleCharacter('A'), u'A');
  EXPECT_EQ(WindowsConsoleRenderer::ConsoleCharacter(0x01), u'\u263A');  // ☺
  EXPECT_EQ(WindowsConsoleRenderer::ConsoleCharacter(0xCD), u'\u2550');  // ═
  EXPECT_EQ(WindowsConsoleRenderer::ConsoleCharacter(0xE1), u'\u00DF');  // ß
  EXPECT_EQ(WindowsConsoleRenderer::ConsoleCharacter(0xFE), u'\u25A0');  // ■
}

}  // namespace
}  // namespace zonefix::platform
