#include "platform/console/terminal_renderer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/console/cp437.h"

namespace zonefix::platform {

namespace {

// ANSI colour number of each PC palette colour 0-7 (blue and red, cyan and brown swap).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kResetAttributes[] = "\x1b[m";
constexpr char kHome[] = "\x1b[H";
constexpr char kEraseScreen[] = "\x1b[2J";
constexpr char kEraseBelow[] = "\x1b[J";
constexpr char kEraseLineEnd[] = "\x1b[K";
constexpr char kEnlargeRequest[] = "zonefix: please enlarge the terminal to 80x24 or more";

constexpr int kUnknownAttribute = -1;  // terminal_attribute_: nothing known
constexpr int kResetAttribute = -2;    // terminal_attribute_: reset, the terminal's own colours

// The backgrounds a blank can show: the terminal's own, colours 0-7, reverse video (plain).
constexpr int kOwnBackground = -1;
constexpr int kReverseBackground = 8;
// Backgrounds an erase can leave, indexed background + 1: the terminal's own and 0-7.
constexpr int kErasedLooks = 9;
// The attribute whose blank an erase with the rendition reset stands for: white on black,
// the colours a PC screen and a terminal both start with.
constexpr uint8_t kPlainAttribute = 0x07;
// Most unchanged cells written again to step over them, where that is shorter than a move.
constexpr int kLongestGap = 16;

// The graphic rendition of an attribute as the terminal is told it.
struct Rendition {
  int foreground = 0;  // 1 + the ANSI colour number 0-15; 0: the terminal's own
  int background = 0;  // 1 + the ANSI colour number 0-7; 0: the terminal's own
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const Rendition&) const = default;
};

// The rendition of an attribute byte (or of kResetAttribute) on a terminal that `can` do
// so much: colours (bright ones as bold where it has only eight), or in plain output bright
// as bold and a light background as reverse video; what it cannot show is left out.
Rendition RenditionOf(int attribute, bool colour, const TerminalAbilities& can) {
  if (attribute < 0) return Rendition{};
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool blink = can.blink && (attribute & 0x80) != 0;
  const bool bright = (foreground & 0x08) != 0;
  if (colour) {
    const int base = bright && can.bright_colours ? 9 : 1;
    return Rendition{base + kAnsiColour[foreground & 7], 1 + kAnsiColour[background],
                     can.bold && bright && !can.bright_colours, blink, false};
  }
  return Rendition{0, 0, can.bold && bright, blink, can.reverse && background != 0};
}

// How a blank looks in a rendition: its background, and blink, which some terminals show as
// a bright background. Its foreground and boldness do not show.
struct BlankLook {
  int background = kOwnBackground;  // kOwnBackground, a PC colour 0-7, or kReverseBackground
  bool blink = false;
  bool operator==(const BlankLook&) const = default;
};

BlankLook LookOf(const Rendition& rendition) {
  if (rendition.reverse) return BlankLook{kReverseBackground, rendition.blink};
  // The ANSI and PC colour numbers map each other the same way.
  const int background =
      rendition.background == 0 ? kOwnBackground : kAnsiColour[rendition.background - 1];
  return BlankLook{background, rendition.blink};
}

// True when an erase in the rendition leaves blanks that look as it says: an erase keeps only
// the background colour on every terminal, and blink and reverse video on some, so it is used
// with neither.
bool ErasesAlike(const Rendition& rendition) {
  return !rendition.blink && !rendition.reverse;
}

void AppendNumber(int value, std::string& out) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Appends the SGR parameters that turn rendition `from` into `to`, each after a ';' when
// `separated`, else with ';' between them only; false when that takes turning an attribute
// off (22, 25, 27) or going back to the terminal's own colours (39, 49), which a terminal
// that `can` do so much may not take.
bool AppendChanges(const Rendition& from, const Rendition& to, bool separated,
                   const TerminalAbilities& can, std::string& out) {
  bool first = !separated;
  bool possible = true;
  const auto param = [&](std::string_view value) {
    if (!first) out += ';';
    first = false;
    out += value;
  };
  const auto turn = [&](bool was, bool is, std::string_view on, std::string_view off) {
    if (was == is) return;
    possible = possible && (is || can.single_resets);
    param(is ? on : off);
  };
  const auto colour = [&](int was, int is, std::string_view own, const auto& forms) {
    if (was == is) return;
    possible = possible && (is != 0 || can.default_colours);
    param(is != 0 ? std::string_view(forms[is - 1]) : own);
  };
  turn(from.bold, to.bold, "1", "22");
  turn(from.blink, to.blink, "5", "25");
  turn(from.reverse, to.reverse, "7", "27");
  colour(from.foreground, to.foreground, "39", can.foreground);
  colour(from.background, to.background, "49", can.background);
  return possible;
}

// The shortest SGR sequence that takes the terminal from attribute `from` (or unknown or
// reset) to attribute `to` (or reset) on a terminal that `can` do so much; empty when it
// shows `to` already. The reset is the empty first parameter: "ESC [ m", "ESC [ ; 93 ; 44 m".
std::string Sgr(int from, int to, bool colour, const TerminalAbilities& can) {
  if (from == to) return {};
  const Rendition wanted = RenditionOf(to, colour, can);
  std::string whole = "\x1b[";
  AppendChanges(Rendition{}, wanted, true, can, whole);
  whole += 'm';
  if (from == kUnknownAttribute) return whole;
  const Rendition shown = RenditionOf(from, colour, can);
  if (shown == wanted) return {};
  std::string changes = "\x1b[";
  const bool possible = AppendChanges(shown, wanted, false, can, changes);
  changes += 'm';
  return possible && changes.size() < whole.size() ? changes : whole;
}

// "ESC [ n final", or "ESC [ final" when n is 1.
void AppendStep(int count, char final, std::string& out) {
  out += "\x1b[";
  if (count != 1) AppendNumber(count, out);
  out += final;
}

// "ESC [ row ; column H", each parameter left out where it is 1.
void AppendCursorPosition(int row, int column, std::string& out) {
  out += "\x1b[";
  if (row != 1) AppendNumber(row, out);
  if (column != 1) {
    out += ';';
    AppendNumber(column, out);
  }
  out += 'H';
}

// The shortest of the moves along a row from `from` (0 when not known) to `to` that a
// terminal that `can` do so much takes; nothing when it takes none (no column move, and no
// relative move or no known column).
std::optional<std::string> Horizontal(int from, int to, const TerminalAbilities& can) {
  if (from == to) return std::string();
  if (to == 1) return "\r";
  std::optional<std::string> best;
  if (can.column_move) {
    best.emplace();
    AppendStep(to, 'G', *best);
  }
  if (from > 0 && can.relative_moves) {
    std::string step;
    AppendStep(from < to ? to - from : from - to, from < to ? 'C' : 'D', step);
    if (!best || step.size() < best->size()) best = std::move(step);
  }
  return best;
}

// The shortest move this encoder knows from row, column `from_row`, `from_column` (0 when not
// known; a column is not known while the terminal waits to wrap) to `row`, `column`, of those
// a terminal that `can` do so much takes: an absolute move at the least.
std::string Move(int from_row, int from_column, int row, int column, const TerminalAbilities& can) {
  std::string best;
  AppendCursorPosition(row, column, best);
  const auto consider = [&best](std::string_view lead, const std::optional<std::string>& rest) {
    if (rest && lead.size() + rest->size() < best.size()) best = std::string(lead) + *rest;
  };
  if (from_row == row) {
    consider("", Horizontal(from_column, column, can));
  } else if (from_row > 0) {
    // Down or up keeps the column; a carriage return and line feed ends in column 1.
    if (can.relative_moves) {
      std::string vertical;
      AppendStep(row > from_row ? row - from_row : from_row - row, row > from_row ? 'B' : 'A',
                 vertical);
      consider(vertical, Horizontal(from_column, column, can));
    }
    if (row == from_row + 1) consider("\r\n", Horizontal(1, column, can));
  }
  return best;
}

}  // namespace

TerminalRenderer::TerminalRenderer(OutputSink& output, bool colour, const GlyphSet& glyphs,
                                   const TerminalAbilities& abilities)
    : output_(output), colour_(colour && abilities.colours), glyphs_(glyphs), can_(abilities) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    const Rendition rendition = RenditionOf(attribute, colour_, can_);
    unsigned looks = 0;
    if (ErasesAlike(rendition)) looks |= 1u << (LookOf(rendition).background + 1);
    // A white-on-black blank is shown right by the terminal's own colours too.
    if (attribute == kPlainAttribute) looks |= 1u << (kOwnBackground + 1);
    erase_looks_[attribute] = static_cast<uint16_t>(looks);
  }
}

bool TerminalRenderer::Present(const ScreenImage& image, PresentReason reason) {
  const bool progress = reason == PresentReason::kProgress;
  if (progress && output_.Busy()) return false;
  finished_ = false;
  std::string frame;
  const bool last = reason == PresentReason::kEnd;
  Draw(image, last, frame);
  finished_ = last;
  if (frame.empty()) return true;
  // Only progress frames go without waiting: the work goes on while the terminal takes them.
  if (progress) {
    output_.Queue(frame);
  } else {
    output_.Write(frame);
  }
  return true;
}

void TerminalRenderer::Bell() {
  output_.Write("\a");
}

void TerminalRenderer::Finish() {
  if (finished_) return;
  std::string tail;
  AppendReset(tail);
  if (terminal_cursor_visible_ != 1 && shown_known_ && !too_small_) PlaceShownCursor(tail);
  SetCursorVisibility(true, tail);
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
  fits_ = columns == kScreenColumns && rows <= kScreenRows;
  Invalidate();
}

void TerminalRenderer::DrawEnlargeRequest(std::string& frame) {
  if (shown_known_) return;
  frame += kResetAttributes;
  frame += kHome;
  frame += can_.erase_screen ? kEraseScreen : kEraseBelow;
  frame += std::string_view(kEnlargeRequest).substr(0, static_cast<std::size_t>(columns_));
  terminal_attribute_ = kResetAttribute;
  terminal_row_ = terminal_column_ = 0;
  shown_known_ = true;  // until the next size change, which repaints every cell
}

bool TerminalRenderer::LooksRight(const ShownCell& shown, const Cell& cell, bool exact) const {
  if (shown.erased == kWritten && shown.character == cell.character &&
      shown.attribute == cell.attribute) {
    return true;
  }
  const Rendition wanted = RenditionOf(cell.attribute, colour_, can_);
  if (!BlankGlyph(cell.character)) {
    return shown.erased == kWritten && shown.character == cell.character &&
           RenditionOf(shown.attribute, colour_, can_) == wanted;
  }
  // A white-on-black blank is shown right by the terminal's own colours too.
  const bool plain = cell.attribute == kPlainAttribute;
  if (shown.erased != kWritten) {
    if (shown.erased == kOwnBackground && plain) return true;
    // An erase in colours leaves a foreground that terminals record differently.
    return !exact && BlankLook{shown.erased, false} == LookOf(wanted);
  }
  if (!BlankGlyph(shown.character)) return false;
  const Rendition rendition = RenditionOf(shown.attribute, colour_, can_);
  if (exact) return rendition == wanted;
  return LookOf(rendition) == LookOf(wanted);
}

bool TerminalRenderer::Right(const CellRow& cells, int row, int column) const {
  return LooksRight(shown_[row - 1][column - 1], cells[column - 1],
                    row == exact_row_ && column == exact_column_);
}

bool TerminalRenderer::BlankLooksAlike(int attribute, const Cell& cell) const {
  // A white-on-black blank is shown right by the terminal's own colours too.
  return LookOf(RenditionOf(attribute, colour_, can_)) ==
             LookOf(RenditionOf(cell.attribute, colour_, can_)) ||
         (attribute == kResetAttribute && cell.attribute == kPlainAttribute);
}

int TerminalRenderer::WriteAttribute(int current, const Cell& cell, bool exact) const {
  if (!exact && current != kUnknownAttribute && BlankGlyph(cell.character) &&
      BlankLooksAlike(current, cell)) {
    return current;
  }
  return cell.attribute;
}

std::size_t TerminalRenderer::WriteCost(int& attribute, const Cell& cell, bool exact) const {
  const int wanted = WriteAttribute(attribute, cell, exact);
  const std::size_t bytes =
      Sgr(attribute, wanted, colour_, can_).size() + glyphs_[cell.character].size();
  attribute = wanted;
  return bytes;
}

void TerminalRenderer::Draw(const ScreenImage& image, bool last, std::string& frame) {
  if (too_small_) {
    DrawEnlargeRequest(frame);
    if (last) AppendReset(frame);
    if (last) SetCursorVisibility(true, frame);
    return;
  }
  const int cursor_row = std::min(image.cursor_row, rows_);
  // Some terminals draw the cursor in the foreground of the cell under it, so that a blank
  // there is written in its own colours.
  exact_row_ = image.cursor_visible || last ? cursor_row : 0;
  exact_column_ = image.cursor_column;
  // For each background an erase can leave: the cells to bring up to date that it would
  // bring up to date, and the cells shown right that want it.
  int changed = 0;
  int right = 0;
  std::array<int, kErasedLooks> saved{};
  std::array<int, kErasedLooks> right_wanting{};
  for (int row = 1; row <= rows_; ++row) {
    const CellRow& cells = image.cells[row - 1];
    for (int column = 1; column <= kScreenColumns; ++column) {
      const bool ok = shown_known_ && Right(cells, row, column);
      ok ? ++right : ++changed;
      if (!BlankGlyph(cells[column - 1].character)) continue;
      auto& wanting = ok ? right_wanting : saved;
      for (unsigned looks = erase_looks_[cells[column - 1].attribute]; looks != 0;
           looks &= looks - 1) {
        ++wanting[std::countr_zero(looks)];
      }
    }
  }
  // Hidden while cells change, so that it does not flicker across them.
  if (changed > 0 && !last) SetCursorVisibility(false, frame);
  // An erase in colours is used only where it reaches no cell beyond the screen's.
  const int looks = colour_ && fits_ ? kErasedLooks : 1;
  int best = 0;
  const auto gain = [&](int look) { return saved[look] - (right - right_wanting[look]); };
  for (int look = 1; look < looks; ++look) {
    if (gain(look) > gain(best)) best = look;
  }
  if (changed > 0) {
    // The first frame starts from the main screen erased, with the cursor at its top left, in
    // the background that leaves the most cells right; a later one erases the whole screen
    // first where that leaves more cells right than it takes away.
    if (!shown_known_ || gain(best) > 0) {
      AppendClear(ClearAttribute(image, best), !shown_known_, frame);
    }
    for (int row = 1; row <= rows_; ++row) DrawRow(image.cells[row - 1], row, frame);
    shown_known_ = true;
  }
  if (last) AppendReset(frame);
  // The last screen leaves the cursor shown, whatever the cells say. A hidden cursor is
  // moved to its place only when it is shown.
  const int visible = image.cursor_visible || last ? 1 : 0;
  cursor_row_ = cursor_row;
  cursor_column_ = image.cursor_column;
  if (visible) PlaceShownCursor(frame);
  SetCursorVisibility(visible != 0, frame);
}

void TerminalRenderer::PlaceShownCursor(std::string& frame) {
  if (terminal_row_ == cursor_row_ && terminal_column_ == cursor_column_) return;
  frame += Move(terminal_row_, terminal_column_, cursor_row_, cursor_column_, can_);
  terminal_row_ = cursor_row_;
  terminal_column_ = cursor_column_;
}

void TerminalRenderer::DrawRow(const CellRow& cells, int row, std::string& frame) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (Right(cells, row, column)) continue;
    PlaceCursor(cells, row, column, frame);
    const int erased = EraseRun(cells, row, column, frame);
    if (erased > 0) {
      column = erased;
    } else {
      Put(cells, row, column, frame);
    }
  }
}

void TerminalRenderer::PlaceCursor(const CellRow& cells, int row, int column, std::string& frame) {
  if (terminal_row_ == row && terminal_column_ == column) return;
  const std::string move = Move(terminal_row_, terminal_column_, row, column, can_);
  // Where the next glyph would land without a move: the cells from there to here are shown
  // right, and writing them again may be shorter than moving over them.
  const int next = terminal_row_ == row ? terminal_column_ : 0;
  if (next > 0 && next < column && column - next <= kLongestGap) {
    const bool exact = row == exact_row_;
    std::size_t gap = 0;
    int attribute = terminal_attribute_;
    for (int step = next; step < column; ++step) {
      gap += WriteCost(attribute, cells[step - 1], exact && step == exact_column_);
    }
    const Cell& cell = cells[column - 1];
    const bool exact_here = exact && column == exact_column_;
    gap += Sgr(attribute, WriteAttribute(attribute, cell, exact_here), colour_, can_).size();
    const std::size_t moved =
        move.size() + Sgr(terminal_attribute_,
                          WriteAttribute(terminal_attribute_, cell, exact_here), colour_, can_)
                          .size();
    if (gap <= moved) {
      for (int step = next; step < column; ++step) Put(cells, row, step, frame);
      return;
    }
  }
  frame += move;
  terminal_row_ = row;
  terminal_column_ = column;
}

int TerminalRenderer::EraseRun(const CellRow& cells, int row, int column, std::string& frame) {
  const Cell& cell = cells[column - 1];
  const bool exact = row == exact_row_;
  if (!BlankGlyph(cell.character) || (exact && column == exact_column_)) return 0;
  // The rendition to erase in: the one in force where its erase leaves the blank wanted,
  // else the cell's own.
  const auto leaves = [&](int attribute) {
    return ErasesAlike(RenditionOf(attribute, colour_, can_)) && BlankLooksAlike(attribute, cell);
  };
  int attribute = terminal_attribute_;
  if (attribute == kUnknownAttribute || !leaves(attribute)) attribute = cell.attribute;
  if (!leaves(attribute)) return 0;
  // The blanks from here on that the erase leaves right, and the last of them to change.
  const ShownCell left = ErasedIn(attribute);
  int end = column;
  int changed = column;
  while (end < kScreenColumns) {
    const Cell& next = cells[end];
    if (!BlankGlyph(next.character) || (exact && end + 1 == exact_column_) ||
        !LooksRight(left, next, false)) {
      break;
    }
    ++end;
    if (!Right(cells, row, end)) changed = end;
  }
  // The next cell to change after them, if any.
  int after = changed + 1;
  while (after <= kScreenColumns && Right(cells, row, after)) ++after;

  const bool to_line_end =
      can_.erase_line && end == kScreenColumns && (fits_ || left.erased == kOwnBackground);
  if (!to_line_end && !can_.erase_characters) return 0;
  std::string erase = Sgr(terminal_attribute_, attribute, colour_, can_);
  if (to_line_end) {
    erase += kEraseLineEnd;
  } else {
    AppendStep(changed - column + 1, 'X', erase);
  }
  std::size_t erase_bytes = erase.size();
  std::size_t write_bytes = 0;
  int writing = terminal_attribute_;
  for (int at = column; at <= changed; ++at) {
    write_bytes += WriteCost(writing, cells[at - 1], false);
  }
  if (after <= kScreenColumns) {
    // Written, the cursor is then at `changed` + 1; erased, it stays at `column`.
    erase_bytes += Move(row, column, row, after, can_).size();
    if (after > changed + 1) {
      write_bytes += std::min(Move(row, changed + 1, row, after, can_).size(),
                              static_cast<std::size_t>(after - changed - 1));
    }
  }
  if (erase_bytes >= write_bytes) return 0;
  frame += erase;
  terminal_attribute_ = attribute;
  const int last = to_line_end ? kScreenColumns : changed;
  auto& shown = shown_[row - 1];
  std::fill(shown.begin() + (column - 1), shown.begin() + last, left);
  return changed;
}

void TerminalRenderer::Put(const CellRow& cells, int row, int column, std::string& frame) {
  const Cell& cell = cells[column - 1];
  const int attribute =
      WriteAttribute(terminal_attribute_, cell, row == exact_row_ && column == exact_column_);
  AppendAttribute(attribute, frame);
  frame += glyphs_[cell.character];
  // A blank in the reset rendition shows as one erased in it.
  shown_[row - 1][column - 1] =
      attribute < 0 ? ShownCell{cell.character, kPlainAttribute, kOwnBackground}
                    : ShownCell{cell.character, static_cast<uint8_t>(attribute), kWritten};
  terminal_row_ = row;
  // After the last column the terminal waits to wrap; its column is then not known.
  terminal_column_ = column < kScreenColumns ? column + 1 : 0;
}

void TerminalRenderer::SetCursorVisibility(bool visible, std::string& frame) {
  if (terminal_cursor_visible_ == (visible ? 1 : 0)) return;
  if (can_.cursor_visibility) frame += visible ? kShowCursor : kHideCursor;
  terminal_cursor_visible_ = visible ? 1 : 0;
}

void TerminalRenderer::AppendAttribute(int attribute, std::string& frame) {
  if (attribute == kResetAttribute) {
    AppendReset(frame);
    return;
  }
  if (terminal_attribute_ == attribute) return;
  frame += Sgr(terminal_attribute_, attribute, colour_, can_);
  terminal_attribute_ = attribute;
}

void TerminalRenderer::AppendReset(std::string& frame) {
  if (terminal_attribute_ == kUnknownAttribute ||
      RenditionOf(terminal_attribute_, colour_, can_) != Rendition{}) {
    frame += kResetAttributes;
  }
  terminal_attribute_ = kResetAttribute;
}

int TerminalRenderer::ClearAttribute(const ScreenImage& image, int look_index) const {
  const int background = look_index - 1;
  const auto leaves = [&](int attribute) {
    const Rendition rendition = RenditionOf(attribute, colour_, can_);
    return ErasesAlike(rendition) && LookOf(rendition).background == background;
  };
  if (terminal_attribute_ != kUnknownAttribute && leaves(terminal_attribute_)) {
    return terminal_attribute_;
  }
  if (background == kOwnBackground) return kResetAttribute;
  // The colours of the first glyph to be drawn on the erased screen, which then needs no
  // colour change, if it has that background; else of the first blank the erase leaves.
  const auto first = [&](bool glyph) {
    for (const CellRow& cells : image.cells) {
      for (const Cell& cell : cells) {
        if (glyph && !BlankGlyph(cell.character))
          return leaves(cell.attribute) ? cell.attribute : -1;
        if (!glyph && leaves(cell.attribute)) return static_cast<int>(cell.attribute);
      }
    }
    return -1;
  };
  const int glyph = first(true);
  if (glyph >= 0) return glyph;
  const int blank = first(false);
  return blank >= 0 ? blank : background * 16 + kPlainAttribute;
}

void TerminalRenderer::AppendClear(int attribute, bool home, std::string& frame) {
  AppendAttribute(attribute, frame);
  // A terminal that cannot erase the whole screen in place erases it from the top left.
  if (home || !can_.erase_screen) {
    frame += kHome;
    terminal_row_ = terminal_column_ = 1;
  }
  frame += can_.erase_screen ? kEraseScreen : kEraseBelow;
  for (auto& row : shown_) row.fill(ErasedIn(attribute));
}

TerminalRenderer::ShownCell TerminalRenderer::ErasedIn(int attribute) const {
  const BlankLook look = LookOf(RenditionOf(attribute, colour_, can_));
  return ShownCell{' ', static_cast<uint8_t>(attribute < 0 ? kPlainAttribute : attribute),
                   static_cast<int8_t>(look.background)};
}

}  // namespace zonefix::platform
