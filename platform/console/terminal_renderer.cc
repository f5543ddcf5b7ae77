#include "platform/console/terminal_renderer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/console/cp437.h"

namespace zonefix::platform {

namespace {

constexpr double kProgressFrameSeconds = 1.0 / 30;

// ANSI colour number of each PC palette colour 0-7 (blue and red, cyan and brown swap).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kResetAttributes[] = "\x1b[0m";
constexpr char kEraseScreen[] = "\x1b[2J";
constexpr char kEraseLineEnd[] = "\x1b[K";
constexpr char kEnlargeRequest[] = "zonefix: please enlarge the terminal to 80x24 or more";

constexpr int kUnknownAttribute = -1;  // terminal_attribute_: nothing known
constexpr int kResetAttribute = -2;    // terminal_attribute_: reset, the terminal's own colours

// What the terminal shows after an erase with the rendition reset: white on black, the
// colours a PC screen and a terminal both start with.
constexpr Cell kErasedCell{' ', 0x07};
// Most unchanged cells written again to step over them, where that is shorter than a move.
constexpr int kLongestGap = 16;
// Fewest erasable cells at the end of a row that an erase to the line's end is used for.
constexpr int kShortestErasedTail = 6;

// The graphic rendition of an attribute as the terminal is told it.
struct Rendition {
  int foreground = 0;  // SGR colour number; 0: the terminal's own
  int background = 0;  // SGR colour number; 0: the terminal's own
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const Rendition&) const = default;
};

// The rendition of an attribute byte (or of kResetAttribute): colours, or in plain output
// bright as bold and a light background as reverse video.
Rendition RenditionOf(int attribute, bool colour) {
  if (attribute < 0) return Rendition{};
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool blink = (attribute & 0x80) != 0;
  if (colour) {
    return Rendition{(foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7],
                     40 + kAnsiColour[background], false, blink, false};
  }
  return Rendition{0, 0, (foreground & 0x08) != 0, blink, background != 0};
}

void AppendNumber(int value, std::string& out) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Appends the SGR parameters that turn rendition `from` into `to`, each after a ';' when
// `separated`, else with ';' between them only.
void AppendChanges(const Rendition& from, const Rendition& to, bool separated, std::string& out) {
  bool first = !separated;
  const auto param = [&](int value) {
    if (!first) out += ';';
    first = false;
    AppendNumber(value, out);
  };
  if (from.bold != to.bold) param(to.bold ? 1 : 22);
  if (from.blink != to.blink) param(to.blink ? 5 : 25);
  if (from.reverse != to.reverse) param(to.reverse ? 7 : 27);
  if (from.foreground != to.foreground) param(to.foreground != 0 ? to.foreground : 39);
  if (from.background != to.background) param(to.background != 0 ? to.background : 49);
}

// The shortest SGR sequence that takes the terminal from attribute `from` (or unknown or
// reset) to attribute `to`; empty when it shows `to` already.
std::string Sgr(int from, int to, bool colour) {
  const Rendition wanted = RenditionOf(to, colour);
  std::string whole = "\x1b[0";
  AppendChanges(Rendition{}, wanted, true, whole);
  whole += 'm';
  if (from == kUnknownAttribute) return whole;
  const Rendition shown = RenditionOf(from, colour);
  if (shown == wanted) return {};
  std::string changes = "\x1b[";
  AppendChanges(shown, wanted, false, changes);
  changes += 'm';
  return changes.size() < whole.size() ? changes : whole;
}

// "ESC [ n final", or "ESC [ final" when n is 1.
void AppendStep(int count, char final, std::string& out) {
  out += "\x1b[";
  if (count != 1) AppendNumber(count, out);
  out += final;
}

void AppendCursorPosition(int row, int column, std::string& out) {
  out += "\x1b[";
  if (row != 1 || column != 1) AppendNumber(row, out);
  if (column != 1) {
    out += ';';
    AppendNumber(column, out);
  }
  out += 'H';
}

}  // namespace

TerminalRenderer::TerminalRenderer(OutputSink& output, bool colour, std::function<double()> now)
    : output_(output), colour_(colour), now_(std::move(now)) {}

bool TerminalRenderer::FrameDue() {
  return now_() - last_frame_time_ >= kProgressFrameSeconds;
}

void TerminalRenderer::Hold(const ScreenImage& image) {
  held_ = Held{&image.cells, image.cursor_row, image.cursor_column, image.cursor_visible};
}

void TerminalRenderer::Present(const ScreenImage& image, PresentReason reason) {
  if (reason == PresentReason::kProgress) {
    const double now = now_();
    if (now - last_frame_time_ < kProgressFrameSeconds) {
      Hold(image);
      return;
    }
    last_frame_time_ = now;
  }
  held_ = Held{};
  finished_ = false;
  std::string frame;
  const bool last = reason == PresentReason::kEnd;
  Draw(image, last, frame);
  finished_ = last;
  if (!frame.empty()) output_.Write(frame);
}

void TerminalRenderer::Bell() {
  FlushHeld();
  output_.Write("\a");
}

void TerminalRenderer::Finish() {
  FlushHeld();
  if (finished_) return;
  std::string tail;
  AppendReset(tail);
  if (terminal_cursor_visible_ != 1) tail += kShowCursor;
  terminal_cursor_visible_ = 1;
  finished_ = true;
  if (!tail.empty()) output_.Write(tail);
}

void TerminalRenderer::Invalidate() {
  shown_known_ = false;
  terminal_cursor_visible_ = -1;
}

void TerminalRenderer::set_terminal_size(int columns, int rows) {
  columns_ = columns;
  too_small_ = columns < kScreenColumns || rows < kLeastTerminalRows;
  rows_ = std::clamp(rows, kLeastTerminalRows, kScreenRows);
  Invalidate();
}

void TerminalRenderer::DrawEnlargeRequest(std::string& frame) {
  if (shown_known_) return;
  frame += kResetAttributes;
  frame += "\x1b[H";
  frame += kEraseScreen;
  frame += std::string_view(kEnlargeRequest).substr(0, static_cast<std::size_t>(columns_));
  terminal_attribute_ = kResetAttribute;
  terminal_row_ = terminal_column_ = 0;
  shown_known_ = true;  // until the next size change, which repaints every cell
}

void TerminalRenderer::FlushHeld() {
  if (held_.cells == nullptr) return;
  const Held held = held_;
  held_ = Held{};
  std::string frame;
  Draw(ScreenImage{*held.cells, held.cursor_row, held.cursor_column, held.cursor_visible}, false,
       frame);
  if (!frame.empty()) output_.Write(frame);
}

bool TerminalRenderer::Erasable(const Cell& cell) const {
  return cell == kErasedCell ||
         (cell.character == ' ' && RenditionOf(cell.attribute, colour_) == Rendition{});
}

void TerminalRenderer::Draw(const ScreenImage& image, bool last, std::string& frame) {
  if (too_small_) {
    DrawEnlargeRequest(frame);
    if (last) AppendReset(frame);
    if (last && terminal_cursor_visible_ != 1) {
      frame += kShowCursor;
      terminal_cursor_visible_ = 1;
    }
    return;
  }
  // Cells that look alike on the terminal need not be sent again.
  const auto same = [this](const Cell& a, const Cell& b) {
    return a == b || (Erasable(a) && Erasable(b));
  };
  int changed = 0;  // cells to bring up to date
  int saved = 0;    // of those, cells an erase of the screen would bring up to date
  int kept = 0;     // cells shown right that an erase would take away
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell& cell = image.cells[row][column];
      const Cell& shown = shown_[row][column];
      const bool erasable = Erasable(cell);
      if (!shown_known_ || !same(shown, cell)) {
        ++changed;
        if (erasable) ++saved;
      } else if (!erasable) {
        ++kept;
      }
    }
  }
  if (changed > 0 && !last && terminal_cursor_visible_ != 0) {
    // Hidden while cells change, so that it does not flicker across them.
    frame += kHideCursor;
    terminal_cursor_visible_ = 0;
  }
  if (!shown_known_) {
    // The first frame starts from a cleared main screen with the cursor at its top left.
    frame += kResetAttributes;
    frame += "\x1b[H";
    terminal_attribute_ = kResetAttribute;
    terminal_row_ = 1;
    terminal_column_ = 1;
    AppendClear(frame);
    shown_known_ = true;
  } else if (saved > kept + 8) {
    AppendClear(frame);
  }
  if (changed > 0) {
    for (int row = 1; row <= rows_; ++row) {
      // The erasable cells that end the row, and how many of them an erase would change.
      int tail = kScreenColumns + 1;
      while (tail > 1 && Erasable(image.cells[row - 1][tail - 2])) --tail;
      int erased = 0;
      for (int column = tail; column <= kScreenColumns; ++column) {
        if (!Erasable(shown_[row - 1][column - 1])) ++erased;
      }
      if (erased < kShortestErasedTail) {
        DrawRow(image, row, kScreenColumns, frame);
        continue;
      }
      DrawRow(image, row, tail - 1, frame);
      AppendMove(row, tail, frame);
      AppendReset(frame);
      frame += kEraseLineEnd;
      std::fill(shown_[row - 1].begin() + (tail - 1), shown_[row - 1].end(), kErasedCell);
    }
  }
  if (last) AppendReset(frame);
  const int cursor_row = std::min(image.cursor_row, rows_);
  if (terminal_row_ != cursor_row || terminal_column_ != image.cursor_column) {
    AppendMove(cursor_row, image.cursor_column, frame);
  }
  // The last screen leaves the cursor shown, whatever the cells say.
  const int visible = image.cursor_visible || last ? 1 : 0;
  if (terminal_cursor_visible_ != visible) {
    frame += visible ? kShowCursor : kHideCursor;
    terminal_cursor_visible_ = visible;
  }
}

void TerminalRenderer::DrawRow(const ScreenImage& image, int row, int last, std::string& frame) {
  const auto& cells = image.cells[row - 1];
  auto& shown = shown_[row - 1];
  const auto put = [&](int column) {
    const Cell& cell = cells[column - 1];
    AppendAttribute(cell.attribute, frame);
    frame += Cp437Glyph(cell.character);
    shown[column - 1] = cell;
    terminal_row_ = row;
    // After the last column the terminal waits to wrap; its column is then not known.
    terminal_column_ = column < kScreenColumns ? column + 1 : 0;
  };
  for (int column = 1; column <= last; ++column) {
    const Cell& cell = cells[column - 1];
    if (shown[column - 1] == cell || (Erasable(shown[column - 1]) && Erasable(cell))) continue;
    if (terminal_row_ != row || terminal_column_ != column) {
      // Where the next glyph would land without a move: the cells from there to here are
      // shown right, and writing them again may be shorter than moving over them.
      int next = 0;
      if (terminal_row_ == row && terminal_column_ > 0) next = terminal_column_;
      std::size_t gapBytes = SIZE_MAX;
      if (next > 0 && next < column && column - next <= kLongestGap) {
        gapBytes = 0;
        int attribute = terminal_attribute_;
        for (int gap = next; gap < column; ++gap) {
          gapBytes += Sgr(attribute, cells[gap - 1].attribute, colour_).size() +
                      Cp437Glyph(cells[gap - 1].character).size();
          attribute = cells[gap - 1].attribute;
        }
        gapBytes += Sgr(attribute, cell.attribute, colour_).size();
      } else if (next == column) {
        gapBytes = 0;  // the pending wrap lands on it
      }
      std::string move;
      const int fromRow = terminal_row_;
      const int fromColumn = terminal_column_;
      AppendMove(row, column, move);
      if (gapBytes <= move.size() + Sgr(terminal_attribute_, cell.attribute, colour_).size()) {
        terminal_row_ = fromRow;
        terminal_column_ = fromColumn;
        for (int gap = next; gap < column; ++gap) put(gap);
      } else {
        frame += move;
      }
    }
    put(column);
  }
}

void TerminalRenderer::AppendMove(int row, int column, std::string& frame) {
  std::string best;
  AppendCursorPosition(row, column, best);
  const auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (terminal_row_ == row && column == 1) consider("\r");
  if (terminal_row_ == row && terminal_column_ > 0 && column != terminal_column_) {
    std::string step;
    if (column > terminal_column_) {
      AppendStep(column - terminal_column_, 'C', step);
    } else {
      AppendStep(terminal_column_ - column, 'D', step);
    }
    consider(std::move(step));
  }
  if (terminal_row_ > 0 && row == terminal_row_ + 1) {
    std::string down = "\r\n";
    if (column > 1) AppendStep(column - 1, 'C', down);
    consider(std::move(down));
  }
  frame += best;
  terminal_row_ = row;
  terminal_column_ = column;
}

void TerminalRenderer::AppendAttribute(uint8_t attribute, std::string& frame) {
  if (terminal_attribute_ == attribute) return;
  frame += Sgr(terminal_attribute_, attribute, colour_);
  terminal_attribute_ = attribute;
}

void TerminalRenderer::AppendReset(std::string& frame) {
  if (terminal_attribute_ == kUnknownAttribute ||
      RenditionOf(terminal_attribute_, colour_) != Rendition{}) {
    frame += kResetAttributes;
  }
  terminal_attribute_ = kResetAttribute;
}

void TerminalRenderer::AppendClear(std::string& frame) {
  AppendReset(frame);
  frame += kEraseScreen;
  for (auto& row : shown_) row.fill(kErasedCell);
}

}  // namespace zonefix::platform
