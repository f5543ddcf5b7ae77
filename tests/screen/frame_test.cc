/*
 * Checks what the message, title frame and row clearing routines leave on an 80 by 25 fake screen.
 * Inputs and results pass through fields of the shared ProgramState, such as MessageText,
 * TitleLines and FirstRow, while the cells, attributes and cursor are read back from the console
 * attached to it. Several tests run a whole table on one console, so each pass starts on the
 * picture left by the one before.
 */
#include "screen/frame.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_host.h"

namespace zonefix {
namespace {

class FrameTest : public ::testing::Test {
 protected:
  // Attaching in the constructor body means both members exist by then; `console` is declared
  // first and so outlives the state attached to it.
  FrameTest() { console.Attach(state); }

  // The frame's horizontal edge as code page 437 bytes: corner, 77 double lines, corner.
  static std::string Edge(int left, int right) {
    std::string edge(79, static_cast<char>(205));
    edge.front() = static_cast<char>(left);
    edge.back() = static_cast<char>(right);
    return edge;
  }
  static std::string Side() { return std::string(1, static_cast<char>(186)); }

  testing::FakeConsole console;
  ProgramState state;
};

TEST_F(FrameTest, MessageIsCentredOnColumnFortyAndCutToSeventySix) {
  struct Case {
    std::string text;
    int start_column;
    std::size_t kept_length;
  };
  // The start column is 40 - length / 2 in whole numbers, taken after the cut: 3 characters start
  // at 40 - 1 = 39, and 77 are cut to 76 and start at 40 - 38 = 2.
  const Case cases[] = {
      {"", 40, 0},
      {"A", 40, 1},
      {"AB", 39, 2},
      {"ABC", 39, 3},
      {std::string(56, 'm'), 12, 56},
      {std::string(76, 'w'), 2, 76},
      {std::string(77, 'w'), 2, 76},
      {std::string(90, 'w'), 2, 76},
  };
  for (const Case& c : cases) {
    console.screen.ClearScreen();
    // Column 70 is far from the starts in the table, so the message must keep the cursor's row but
    // choose its own column.
    console.screen.MoveCursor(9, 70);
    state.MessageText = c.text;
    ShowMessage(state);
    EXPECT_EQ(state.MessageText, c.text.substr(0, 76)) << c.text.size();
    EXPECT_EQ(console.screen.CursorRow(), 9);
    // The cursor ends just behind the text: 56 characters from column 12 leave it in column 68. An
    // empty message still moves it, to column 40.
    EXPECT_EQ(console.screen.CursorColumn(), c.start_column + static_cast<int>(c.kept_length));
    std::string row(80, ' ');
    // Columns count from 1 and string positions from 0, hence the - 1.
    row.replace(c.start_column - 1, c.kept_length, c.text.substr(0, 76));
    EXPECT_EQ(console.screen.RowText(9), row) << c.text.size();
  }
}

TEST_F(FrameTest, MessageOverwritesOnlyItsOwnCells) {
  console.screen.MoveCursor(10, 1);
  state.MessageText = "Searching for the board files";
  ShowMessage(state);
  state.MessageText = "Done";
  ShowMessage(state);
  // The first text has 29 characters and starts in column 40 - 14 = 26. "Done" starts in column
  // 38, which is 12 characters into it, and replaces "r th"; the rest of the older message stays.
  EXPECT_EQ(console.screen.TrimmedRow(10), std::string(25, ' ') + "Searching foDonee board files");
}

TEST_F(FrameTest, TitleFrameGeometryAndSeparatorRow) {
  struct Case {
    std::array<Text, 3> titles;
    int separator_row;  // 0 for none
  };
  // Titles keep their own rows 2 to 4 even when one before them is empty, and the separator comes
  // right below the last one that isn't: only "Second" is in row 3, so the separator is in row 4.
  // Without titles there is no separator.
  const Case cases[] = {
      {{"Title one", "Second", "Third line"}, 5},
      {{"Only the first", "", ""}, 3},
      {{"First", "", "Third"}, 5},
      {{"", "Second", ""}, 4},
      {{"", "", ""}, 0},
  };
  for (const Case& c : cases) {
    state.TitleLines = c.titles;
    ShowTitleFrame(state);
    const testing::FakeScreen& screen = console.screen;
    EXPECT_EQ(screen.RowText(1, 1, 79), Edge(201, 187));
    EXPECT_EQ(screen.RowText(25, 1, 79), Edge(200, 188));
    // The frame is 79 columns wide, so column 80 stays blank in every row.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.CharacterAt(row, 80), ' ') << row;
    for (int row = 2; row <= 24; ++row) {
      if (row == c.separator_row) {
        EXPECT_EQ(screen.RowText(row, 1, 79), Edge(204, 185));
        continue;
      }
      EXPECT_EQ(screen.RowText(row, 1, 1), Side()) << row;
      EXPECT_EQ(screen.RowText(row, 79, 79), Side()) << row;
      std::string inside(77, ' ');
      if (row >= 2 && row <= 4 && !c.titles[row - 2].empty()) {
        const Text& title = c.titles[row - 2];
        // `inside` begins at column 2, so the centred column is lowered by 2 to get a position:
        // "Title one" has 9 characters, starts in column 40 - 4 = 36 and goes to position 34.
        inside.replace(40 - title.size() / 2 - 2, title.size(), title);
      }
      EXPECT_EQ(screen.RowText(row, 2, 78), inside) << row;
    }
    // Everything is in the adapted white on black: light cyan on blue.
    EXPECT_EQ(state.ForeColour, 11);
    EXPECT_EQ(state.BackColour, 1);
    EXPECT_EQ(screen.AttributeAt(1, 1), 0x1B);
    EXPECT_EQ(screen.AttributeAt(12, 40), 0x1B);
  }
}

TEST_F(FrameTest, TitleFrameLeavesTheLastTitleShownCutInMessageText) {
  const Text long_title(80, 'T');
  state.TitleLines = {"First", long_title, ""};
  ShowTitleFrame(state);
  // The empty third title doesn't replace the message, so the second one is still there, cut to
  // 76, while its entry in TitleLines keeps all 80 characters.
  EXPECT_EQ(state.MessageText, long_title.substr(0, 76));
  EXPECT_EQ(state.TitleLines[1], long_title);
  EXPECT_EQ(console.screen.RowText(3, 2, 77), long_title.substr(0, 76));
  EXPECT_EQ(console.screen.CharacterAt(3, 78), ' ');
}

TEST_F(FrameTest, TitleFrameStartsFromAClearedScreen) {
  console.screen.MoveCursor(12, 30);
  console.screen.WriteText("left over");
  state.TitleLines = {"Only", "", ""};
  ShowTitleFrame(state);
  EXPECT_EQ(console.screen.RowText(12, 2, 78), std::string(77, ' '));
}

TEST_F(FrameTest, ClearRowsBlanksTheInsideOfTheBand) {
  struct Case {
    int16_t first, last;
  };
  // A band of many rows, one of a single row, and one whose first row lies after its last, which
  // must change nothing.
  const Case cases[] = {{6, 23}, {12, 12}, {14, 13}};
  for (const Case& c : cases) {
    state.TitleLines = {"", "", ""};
    // With no titles there is no separator, so rows 2 to 24 all have the same sides and an inside
    // of 77 cells to fill.
    ShowTitleFrame(state);
    for (int row = 2; row <= 24; ++row) {
      console.screen.MoveCursor(row, 2);
      console.screen.WriteText(std::string(77, '#'));
    }
    console.screen.MoveCursor(3, 5);
    // This pair differs from the one the frame was drawn in, 0x1B, so finding 0x1E in a band row
    // shows that ClearRows wrote its blanks in the current colours.
    console.screen.SetColourPair(14, 1);
    state.FirstRow = c.first;
    state.LastRow = c.last;
    ClearRows(state);
    for (int row = 2; row <= 24; ++row) {
      const bool in_band = row >= c.first && row <= c.last;
      EXPECT_EQ(console.screen.RowText(row, 2, 78), std::string(77, in_band ? ' ' : '#'))
          << c.first << "-" << c.last << " row " << row;
      EXPECT_EQ(console.screen.RowText(row, 1, 1), Side());
      EXPECT_EQ(console.screen.RowText(row, 79, 79), Side());
      if (in_band) {
        EXPECT_EQ(console.screen.AttributeAt(row, 2), 0x1E);
      }
    }
    if (c.first <= c.last) {
      EXPECT_EQ(console.screen.CursorRow(), c.last);
      // 77 blanks written from column 2 end in column 78, which leaves the cursor on the right
      // side of the frame. An empty band leaves it at 3, 5, where it was put above.
      EXPECT_EQ(console.screen.CursorColumn(), 79);
    } else {
      EXPECT_EQ(console.screen.CursorRow(), 3);
      EXPECT_EQ(console.screen.CursorColumn(), 5);
    }
  }
}

}  // namespace
}  // namespace zonefix
