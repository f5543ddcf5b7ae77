#include "platform/console/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/bell_tone.h"
#include "support/recording_output.h"

namespace zonefix::platform {
namespace {

using testing::RecordingOutput;

class TerminalRendererTest : public ::testing::Test {
 protected:
  // A colour renderer whose steady clock the test sets.
  TerminalRendererTest() : renderer(output, true), screen(renderer, [this] { return now; }) {}

  // Presents and gives the bytes of that one presentation.
  std::string Frame(PresentReason reason = PresentReason::kBeforeKey) {
    const std::size_t before = output.writes.size();
    screen.Present(reason);
    std::string frame;
    for (std::size_t i = before; i < output.writes.size(); ++i) frame += output.writes[i];
    return frame;
  }

  RecordingOutput output;
  double now = 100.0;
  TerminalRenderer renderer;
  CellScreen screen;
};

// True when every byte below 0x20 (and 0x7F) is the ESC of a sequence "ESC [ ... final", or
// a carriage return or line feed moving the cursor.
bool OnlyOwnControlBytes(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x7F) return false;
    if (byte >= 0x20 || byte == '\r' || byte == '\n') continue;
    if (byte != 0x1B || i + 1 >= bytes.size() || bytes[i + 1] != '[') return false;
    std::size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    if (end == bytes.size()) return false;
    i = end;
  }
  return true;
}

TEST_F(TerminalRendererTest, FirstFrameClearsTheMainScreenAndDrawsEveryCell) {
  screen.SetColourPair(11, 1);
  screen.ClearScreen();
  const std::string frame = Frame();
  ASSERT_EQ(output.writes.size(), 1u);  // one write for the whole frame
  EXPECT_NE(frame.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_EQ(frame.find("\x1b[?1049h"), std::string::npos);  // never the alternate screen
  EXPECT_NE(frame.find("\x1b[96;44m"), std::string::npos);  // light cyan on blue
  // One colour change for 2000 cells of the same colours.
  EXPECT_EQ(frame.find("44m"), frame.rfind("44m"));
}

// A terminal wider than the screen does not wrap after column 80: each row's start is
// placed by a move, never left to the wrap.
TEST_F(TerminalRendererTest, RowsFullToTheLastColumnAreFollowedByAMove) {
  screen.MoveCursor(1, 1);
  screen.WriteText(std::string(80, 'A'));
  screen.MoveCursor(2, 1);
  screen.WriteText(std::string(80, 'B'));
  const std::string frame = Frame();
  const std::size_t row_end = frame.find(std::string(80, 'A'));
  ASSERT_NE(row_end, std::string::npos);
  const std::size_t next = frame.find('B', row_end);
  ASSERT_NE(next, std::string::npos);
  const std::string between = frame.substr(row_end + 80, next - row_end - 80);
  EXPECT_TRUE(between.find("\r\n") != std::string::npos ||
              between.find("\x1b[2H") != std::string::npos ||
              between.find("\x1b[2;1H") != std::string::npos)
      << "between the rows: '" << between << "'";
}

TEST_F(TerminalRendererTest, LaterFramesSendOnlyChangedCells) {
  Frame();
  screen.MoveCursor(5, 10);
  screen.WriteText("AB");
  screen.MoveCursor(20, 70);
  screen.WriteText("Z");
  screen.MoveCursor(23, 1);
  // Both runs placed with a cursor move, the rest untouched, the cursor parked after.
  EXPECT_EQ(Frame(), "\x1b[?25l\x1b[5;10H\x1b[37;40mAB\x1b[20;70HZ\x1b[23H\x1b[?25h");
  EXPECT_EQ(Frame(), "");  // nothing changed, nothing sent
}

TEST_F(TerminalRendererTest, A24RowTerminalGetsEveryRowButTheLast) {
  renderer.set_terminal_size(80, 24);
  screen.MoveCursor(24, 1);
  screen.WriteText("ROW24TEXT");
  screen.MoveCursor(25, 1);
  screen.WriteText("ROW25TEXT");
  screen.MoveCursor(25, 40);  // a cursor on row 25 is shown on row 24
  std::string frame = Frame();
  EXPECT_NE(frame.find("ROW24TEXT"), std::string::npos);
  EXPECT_EQ(frame.find("ROW25TEXT"), std::string::npos);
  EXPECT_EQ(frame.find("\x1b[25"), std::string::npos);  // never a move to row 25
  // Nor a line feed below row 24, which would scroll the screen.
  EXPECT_EQ(frame.find('\n', frame.find("ROW24TEXT")), std::string::npos);
  screen.MoveCursor(25, 1);
  screen.WriteText("CHANGED");
  frame = Frame();
  EXPECT_EQ(frame.find("CHANGED"), std::string::npos);
}

TEST_F(TerminalRendererTest, ATooSmallTerminalShowsARequestAndKeepsTheCells) {
  screen.MoveCursor(5, 10);
  screen.WriteText("BEFORE");
  Frame();
  renderer.set_terminal_size(60, 20);
  screen.MoveCursor(6, 10);
  screen.WriteText("WHILE SMALL");
  std::string frame = Frame();
  EXPECT_NE(frame.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(frame.find("zonefix: please enlarge the terminal to 80x24 or more"), std::string::npos);
  EXPECT_EQ(frame.find("WHILE SMALL"), std::string::npos);
  EXPECT_EQ(Frame(), "");              // the request stands; later frames send nothing
  renderer.set_terminal_size(40, 30);  // too narrow: the request, cut to the width
  frame = Frame();
  EXPECT_NE(frame.find("zonefix: please enlarge the terminal to "), std::string::npos);
  EXPECT_EQ(frame.find("80x24"), std::string::npos);
  // Large enough again: the whole screen, with what changed while it was small.
  renderer.set_terminal_size(80, 25);
  frame = Frame();
  EXPECT_NE(frame.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(frame.find("BEFORE"), std::string::npos);
  EXPECT_NE(frame.find("WHILE SMALL"), std::string::npos);
  EXPECT_EQ(frame.find("enlarge"), std::string::npos);
}

TEST_F(TerminalRendererTest, ColourCodesOnlyWhenTheAttributeChanges) {
  Frame();
  screen.MoveCursor(3, 1);
  screen.SetColourPair(14, 1);
  screen.WriteText("ab");
  screen.SetColourPair(30, 1);
  screen.WriteText("c");
  screen.SetColourPair(14, 1);
  screen.WriteText("d");
  screen.MoveCursor(3, 5);
  // Only what changed: blink on, blink off.
  EXPECT_EQ(Frame(), "\x1b[?25l\x1b[3H\x1b[93;44mab\x1b[5mc\x1b[25md\x1b[?25h");
}

TEST_F(TerminalRendererTest, ControlAndHighBytesShowAsTheirGlyphs) {
  Frame();
  screen.MoveCursor(2, 2);
  screen.WriteText(std::string("\x01\x1b\x07\x0d\x0a\x7f\xc9\xcd\x00\xff", 10));
  const std::string frame = Frame();
  EXPECT_NE(frame.find("☺←•♪◙⌂╔═ \u00a0"), std::string::npos);
  EXPECT_TRUE(OnlyOwnControlBytes(frame));
}

TEST_F(TerminalRendererTest, NoRawControlByteReachesTheTerminal) {
  for (int byte = 0; byte < 256; ++byte) {
    screen.MoveCursor(1 + byte / 80, 1 + byte % 80);
    screen.WriteText(std::string(1, static_cast<char>(byte)));
  }
  EXPECT_TRUE(OnlyOwnControlBytes(Frame()));
}

TEST_F(TerminalRendererTest, ProgressFramesAreSpacedAndHeldBackOnesShownLater) {
  Frame();
  screen.MoveCursor(10, 10);
  screen.WriteText("1");
  EXPECT_NE(Frame(PresentReason::kProgress), "");
  now += 0.01;
  screen.WriteText("2");
  EXPECT_EQ(Frame(PresentReason::kProgress), "");  // too soon: held back
  now += 0.01;
  screen.WriteText("3");
  EXPECT_NE(Frame(PresentReason::kBeforePause).find("23"), std::string::npos);  // always shown
  now += 0.01;
  screen.WriteText("4");
  EXPECT_EQ(Frame(PresentReason::kProgress), "");
  BellTone(screen, renderer).Sound(660, 1);  // the held frame first, the bell on its own
  ASSERT_GE(output.writes.size(), 2u);
  EXPECT_NE(output.writes[output.writes.size() - 2].find('4'), std::string::npos);
  EXPECT_EQ(output.writes.back(), "\a");
}

TEST_F(TerminalRendererTest, EndLeavesCursorAttributesAndVisibilityPlain) {
  Frame();
  screen.SetCursorVisible(false);
  screen.SetColourPair(14, 1);
  screen.MoveCursor(23, 1);
  screen.WriteText("x");
  screen.MoveCursor(23, 1);
  const std::string frame = Frame(PresentReason::kEnd);
  // The cursor, shown on the terminal already, is not hidden for the last cells; the
  // rendition is reset before the cursor goes back to column 1 of the same row.
  EXPECT_EQ(frame.find("\x1b[?25l"), std::string::npos);
  const std::string tail = "x\x1b[m\r";
  ASSERT_GE(frame.size(), tail.size());
  EXPECT_EQ(frame.substr(frame.size() - tail.size()), tail);
  const std::size_t writes = output.writes.size();
  renderer.Finish();  // already plain: nothing more
  EXPECT_EQ(output.writes.size(), writes);

  // A cursor hidden on the terminal is shown again, after the reset; while hidden it was
  // not moved.
  screen.MoveCursor(5, 5);
  EXPECT_EQ(Frame(PresentReason::kBeforeKey), "\x1b[?25l");
  screen.WriteText("y");
  EXPECT_EQ(Frame(PresentReason::kEnd), "\x1b[5;5H\x1b[93;44my\x1b[m\x1b[?25h");
}

// A cursor hidden at the end of the last frame drawn is put in its place when shown.
TEST_F(TerminalRendererTest, FinishShowsTheCursorWhereTheScreenHasIt) {
  Frame();
  screen.SetCursorVisible(false);
  screen.MoveCursor(7, 30);
  screen.WriteText("z");
  screen.MoveCursor(9, 1);
  EXPECT_EQ(Frame(), "\x1b[?25l\x1b[7;30H\x1b[37;40mz");
  renderer.Finish();
  EXPECT_EQ(output.writes.back(), "\x1b[m\x1b[9H\x1b[?25h");
}

// Bright is bold, a light background reverse video, each sent as the shortest change.
TEST(TerminalRendererPlainTest, MonochromeSendsNoColourCodes) {
  RecordingOutput output;
  TerminalRenderer renderer(output, false);
  CellScreen screen(renderer);
  const struct {
    int fore, back;
    const char* code;
  } cases[] = {{7, 0, "x"}, {15, 0, "\x1b[1mx"}, {31, 0, "\x1b[5mx"}, {0, 7, "\x1b[;7mx"}};
  int column = 1;
  for (const auto& c : cases) {
    screen.SetColourPair(c.fore, c.back);
    screen.MoveCursor(1, column++);
    screen.WriteText("x");
  }
  screen.Present(PresentReason::kBeforeKey);
  const std::string frame = output.All();
  for (const auto& c : cases) EXPECT_NE(frame.find(c.code), std::string::npos) << c.code;
  for (const char* colour : {";3", ";4", ";9"}) {
    EXPECT_EQ(frame.find(colour), std::string::npos) << colour;
  }
}

// A terminal whose entry sets colours in the indexed form (SGR 38;5;N, as urxvt's) gets them
// in that form, bright ones too, and changes from one to another as the shortest change.
TEST(TerminalRendererColourFormTest, ColoursGoInTheFormTheTerminalTakes) {
  TerminalAbilities indexed;
  for (int colour = 0; colour < 16; ++colour) {
    indexed.foreground[colour] = "38;5;" + std::to_string(colour);
    if (colour < 8) indexed.background[colour] = "48;5;" + std::to_string(colour);
  }
  RecordingOutput output;
  TerminalRenderer renderer(output, true, Utf8Glyphs(), indexed);
  CellScreen screen(renderer);
  screen.SetColourPair(14, 1);  // yellow on blue: bright ANSI 3 on ANSI 4
  screen.WriteText("Y");
  screen.SetColourPair(11, 1);  // light cyan: bright ANSI 6
  screen.WriteText("C");
  screen.Present(PresentReason::kBeforeKey);
  const std::string frame = output.All();
  EXPECT_NE(frame.find("\x1b[38;5;11;48;5;4mY"), std::string::npos) << frame;
  EXPECT_NE(frame.find("Y\x1b[38;5;14mC"), std::string::npos) << frame;
  EXPECT_EQ(frame.find("[9"), std::string::npos) << frame;
  EXPECT_EQ(frame.find(";3"), std::string::npos) << frame;
}

}  // namespace
}  // namespace zonefix::platform
