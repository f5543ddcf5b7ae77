/*
 * Draws on the host's cell screen, taking its input from ProgramState instead of parameters.
 * ShowTitleFrame sets the colours, clears the screen, draws the border and passes each non-empty
 * title through ShowMessage, so MessageText ends up holding the last title shown. ClearRows blanks
 * between the side lines, which stay standing.
 */
#include "screen/frame.h"

#include <string>

#include "platform/console/cell_screen.h"
#include "platform/host.h"
#include "screen/colours.h"

namespace zonefix {

namespace {

constexpr std::size_t kMessageWidth = 76;  // longest message that fits inside the frame
constexpr int kCentreColumn = 40;
constexpr int kFrameInside = 77;  // columns 2-78
constexpr int kFrameRightColumn = 79;

// Box-drawing characters of code page 437.
constexpr char kDoubleHorizontal = static_cast<char>(205);
constexpr char kDoubleVertical = static_cast<char>(186);
constexpr char kTopLeft = static_cast<char>(201);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBottomRight = static_cast<char>(188);
constexpr char kTeeRight = static_cast<char>(204);
constexpr char kTeeLeft = static_cast<char>(185);

// One horizontal edge of the frame: a corner, 77 double lines and the other corner.
std::string FrameEdge(char left, char right) {
  std::string edge(kFrameInside + 2, kDoubleHorizontal);
  edge.front() = left;
  edge.back() = right;
  return edge;
}

}  // namespace

void ShowMessage(ProgramState& state) {
  if (state.MessageText.size() > kMessageWidth) state.MessageText.resize(kMessageWidth);
  const int length = static_cast<int>(state.MessageText.size());
  platform::CellScreen& screen = *state.host->screen;
  // The halved length rounds down: 76 characters start at column 2 and end at 77, 75 start at
  // column 3 and also end at 77.
  screen.MoveToColumn(kCentreColumn - length / 2);
  screen.WriteText(state.MessageText);
}

void ShowTitleFrame(ProgramState& state) {
  // SetColours adapts this pair in place, so it is set afresh here; a colour display leaves 11 on
  // 1 in the state.
  state.ForeColour = 7;
  state.BackColour = 0;
  SetColours(state);
  platform::CellScreen& screen = *state.host->screen;
  screen.ClearScreen();
  screen.MoveCursor(1, 1);
  screen.WriteText(FrameEdge(kTopLeft, kTopRight));
  screen.MoveCursor(25, 1);
  screen.WriteText(FrameEdge(kBottomLeft, kBottomRight));
  const std::string side(1, kDoubleVertical);
  for (int row = 2; row <= 24; ++row) {
    screen.MoveCursor(row, 1);
    screen.WriteText(side);
    screen.MoveCursor(row, kFrameRightColumn);
    screen.WriteText(side);
  }
  // Ends one row below the last non-empty title: with titles 1 and 3 only, they take rows 2 and 4
  // and the separator row 5.
  int separator_row = 0;  // none until a title line is shown
  for (int k = 1; k <= 3; ++k) {
    const Text& title = state.TitleLines[k - 1];
    if (title.empty()) continue;
    state.MessageText = title;
    screen.MoveToRow(k + 1);
    ShowMessage(state);
    separator_row = k + 2;
  }
  if (separator_row == 0) return;
  // Drawn after the sides, so its tees replace their vertical lines on this row.
  screen.MoveCursor(separator_row, 1);
  screen.WriteText(FrameEdge(kTeeRight, kTeeLeft));
}

void ClearRows(ProgramState& state) {
  platform::CellScreen& screen = *state.host->screen;
  const std::string blanks(kFrameInside, ' ');
  // Both ends are included, and a FirstRow above LastRow clears nothing. A band covering the
  // separator's row erases the line between its tees.
  for (int row = state.FirstRow; row <= state.LastRow; ++row) {
    screen.MoveCursor(row, 2);
    screen.WriteText(blanks);
  }
}

}  // namespace zonefix
