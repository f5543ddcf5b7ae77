#include "platform/console/cell_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_screen.h"

namespace zonefix::platform {
namespace {

using testing::FakeScreen;

TEST(CellScreenTest, WritesInCurrentColoursAndAdvancesTheCursor) {
  FakeScreen screen;
  screen.SetColourPair(14, 1);
  screen.MoveCursor(7, 10);
  // The byte 0x01 takes a cell like a letter does, so three bytes from column 10 fill 10 to 12 and
  // leave the cursor at 13.
  screen.WriteText("AB\x01");
  EXPECT_EQ(screen.RowText(7, 10, 12), "AB\x01");
  // The background goes in the high half and the foreground in the low half: 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(screen.AttributeAt(7, 11), 0x1E);
  EXPECT_EQ(screen.AttributeAt(7, 13), 0x07);  // untouched cell keeps the start-up colours
  EXPECT_EQ(screen.CursorColumn(), 13);
}

TEST(CellScreenTest, RunsOfEveryLengthFillExactlyTheirCells) {
  // Every length and start, high bytes included, over cells of another colour: each run
  // sets its own cells, byte and attribute, and not one cell beyond.
  for (int start = 1; start <= 8; ++start) {
    // The bound keeps a run within the row, so nothing wraps: from column 8 the longest run is 73
    // cells and ends exactly at column 80.
    for (int length = 1; length + start - 1 <= 80; length += 3) {
      FakeScreen screen;
      screen.SetColourPair(2, 4);
      screen.ClearScreen();
      std::string text(static_cast<std::size_t>(length), '\0');
      // The cast keeps the low eight bits, so the bytes run through letters, high bytes and
      // control bytes: i = 1 gives 0xA0, and i = 4 gives 271 - 256 = 0x0F.
      for (int i = 0; i < length; ++i) text[i] = static_cast<char>(0x7B + i * 37);
      screen.SetColourPair(30, 7);
      screen.MoveCursor(3, start);
      screen.WriteText(text);
      for (int column = 1; column <= 80; ++column) {
        const bool inside = column >= start && column < start + length;
        const uint8_t character =
            inside ? static_cast<uint8_t>(text[column - start]) : static_cast<uint8_t>(' ');
        ASSERT_EQ(screen.CharacterAt(3, column), character) << start << "+" << length;
        // Foreground 30 is 14 plus blink, so on background 7 it gives 0x0E + 0x70 + 0x80 = 0xFE.
        // Cells outside the run keep 2 on 4 from the clear, 0x42.
        ASSERT_EQ(screen.AttributeAt(3, column), inside ? 0xFE : 0x42) << start << "+" << length;
      }
    }
  }
}

// A renderer that takes a frame only while `taking`, and keeps what it took.
class TakingRenderer : public Renderer {
 public:
  bool Present(const ScreenImage& image, PresentReason reason) override {
    if (!taking && reason == PresentReason::kProgress) return false;
    taken.push_back(image.cells[18][34].character);
    return true;
  }
  bool ColourDisplay() const override { return true; }

  bool taking = true;
  std::string taken;  // row 19, column 35 of every frame taken
};

// Progress frames at most 30 a second: one too soon is held and drawn later from the cells as
// they are then; one the renderer refuses is offered again; other frames go at once.
TEST(CellScreenTest, ProgressFramesArePacedAndHeldOnesShownLater) {
  TakingRenderer renderer;
  double now = 100;
  CellScreen screen(renderer, [&] { return now; });
  const auto count = [&](char digit) {
    screen.MoveCursor(19, 35);
    screen.WriteText(std::string(1, digit));
    screen.Present(PresentReason::kProgress);
  };
  count('1');
  now += 0.01;
  count('2');  // too soon: held
  count('3');
  EXPECT_EQ(renderer.taken, "1");
  screen.PresentHeld();
  EXPECT_EQ(renderer.taken, "13");
  screen.PresentHeld();  // nothing held any more
  EXPECT_EQ(renderer.taken, "13");
  now += 0.05;
  renderer.taking = false;
  count('4');  // refused: held
  renderer.taking = true;
  now += 0.01;
  count('5');  // too soon after the refused one
  EXPECT_EQ(renderer.taken, "13");
  screen.Present(PresentReason::kBeforePause);  // always shown
  EXPECT_EQ(renderer.taken, "135");
  screen.PresentHeld();
  EXPECT_EQ(renderer.taken, "135");
}

// Foregrounds 16 to 31 are the colours 0 to 15 with blink. 30 on 1 splits into 16 + 14 and gives
// 0x80 + 0x10 + 0x0E = 0x9E.
TEST(TextAttributeTest, BlinkingForegroundsSetBitSeven) {
  EXPECT_EQ(TextAttribute(11, 1), 0x1B);
  EXPECT_EQ(TextAttribute(15, 0), 0x0F);
  EXPECT_EQ(TextAttribute(16, 0), 0x80);
  EXPECT_EQ(TextAttribute(30, 1), 0x9E);
  EXPECT_EQ(TextAttribute(0, 7), 0x70);
}

TEST(CellScreenTest, AttributeByteFollowsTheBlinkRule) {
  struct Case {
    int foreground, background;
    uint8_t attribute;
  };
  const Case cases[] = {{7, 0, 0x07},  {15, 0, 0x0F}, {11, 1, 0x1B}, {14, 1, 0x1E},
                        {30, 1, 0x9E}, {0, 7, 0x70},  {31, 0, 0x8F}, {16, 0, 0x80}};
  for (const Case& c : cases) {
    // A new screen for each case puts the cursor back at row 1, column 1, the cell that is read
    // below.
    FakeScreen screen;
    screen.SetColourPair(c.foreground, c.background);
    screen.WriteText("x");
    EXPECT_EQ(screen.AttributeAt(1, 1), c.attribute) << c.foreground << "," << c.background;
  }
}

TEST(CellScreenTest, ClearUsesCurrentColoursAndLineEndScrollsAtTheBottom) {
  FakeScreen screen;
  screen.SetColourPair(14, 1);
  screen.ClearScreen();
  // The last cell shows that the clear reaches the far corner; the clear also takes the cursor
  // back to the top row.
  EXPECT_EQ(screen.AttributeAt(25, 80), 0x1E);
  EXPECT_EQ(screen.CursorRow(), 1);
  screen.MoveCursor(2, 5);
  screen.WriteText("top");
  screen.MoveCursor(23, 79);
  // From row 23 there is still room below, so this line end moves the cursor without scrolling.
  // The later one on row 25 is the one that lifts "top" from row 2 to row 1.
  screen.WriteLineEnd();
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.MoveCursor(25, 1);
  screen.WriteLineEnd();
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.RowText(1, 5, 7), "top");  // row 2 moved up to row 1
}

TEST(CellScreenTest, LastColumnDoesNotScrollUntilTheNextByte) {
  FakeScreen screen;
  screen.MoveCursor(25, 1);
  // Eighty bytes fill the bottom row to its last cell. The wrap is put off until another byte
  // arrives; wrapping at once would scroll a full-width bottom line away from its place.
  screen.WriteText(std::string(80, '='));
  EXPECT_EQ(screen.CharacterAt(25, 80), '=');
  EXPECT_EQ(screen.CursorRow(), 25);
  screen.WriteText("x");
  EXPECT_EQ(screen.CharacterAt(24, 1), '=');  // scrolled up by one row
  EXPECT_EQ(screen.CharacterAt(25, 1), 'x');
}

TEST(CellScreenTest, OneWriteWrapsAcrossRowsAndScrolls) {
  FakeScreen screen;
  screen.SetColourPair(14, 1);
  screen.MoveCursor(24, 76);
  // The five a's fill columns 76 to 80 of row 24 and the b's all of row 25. The "c" then needs a
  // new row, which causes the single scroll.
  screen.WriteText(std::string(5, 'a') + std::string(80, 'b') + "cd");
  EXPECT_EQ(screen.RowText(23, 75, 80), " aaaaa");  // rows 24 and 25 moved up by one
  EXPECT_EQ(screen.RowText(24, 1, 80), std::string(80, 'b'));
  EXPECT_EQ(screen.RowText(25, 1, 3), "cd ");
  EXPECT_EQ(screen.AttributeAt(25, 2), 0x1E);
  EXPECT_EQ(screen.AttributeAt(25, 3), 0x1E);  // the new bottom row is cleared in them too
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 3);
}

TEST(CellScreenTest, PresentHandsTheCellsToTheRenderer) {
  FakeScreen screen;
  screen.WriteText("hi");
  screen.SetCursorVisible(false);
  screen.Present(PresentReason::kBeforeKey);
  ASSERT_EQ(screen.recorder.presented.size(), 1u);
  const auto& shown = screen.recorder.presented[0];
  EXPECT_EQ(shown.reason, PresentReason::kBeforeKey);
  // The presented cells are indexed from 0, so [0][1] is row 1, column 2.
  EXPECT_EQ(shown.cells[0][1].character, 'i');
  EXPECT_FALSE(shown.cursor_visible);
}

}  // namespace
}  // namespace zonefix::platform
