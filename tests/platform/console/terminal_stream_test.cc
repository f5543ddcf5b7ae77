// The terminal renderer's byte stream replayed on a model terminal: whatever the encoder
// chooses, the terminal must end up showing exactly the cells, frame after frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/console/terminal_renderer.h"
#include "support/recording_output.h"

namespace zonefix::platform {
namespace {

using testing::RecordingOutput;

// A graphic rendition as SGR parameters set it; 0 colours are the terminal's own.
struct Sgr {
  int foreground = 0;
  int background = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const Sgr&) const = default;
};

struct TerminalCell {
  std::string glyph = " ";
  Sgr sgr;
  bool erased = false;  // left by an erase: only sgr.background is known
};

// The part of a VT terminal the renderer may rely on: cursor positioning (CUP, CHA, CUF,
// CUB, CUD, CUU), carriage return and line feed without scrolling, the deferred wrap after
// the last column, SGR, and erases (ED 2, EL 0, ECH). What every one of tmux, xterm and the
// Linux console does with an erase is blank the cells in the background colour in force;
// they differ in what else they keep, so that the model fails an erase with blink or reverse
// video on, and, on a terminal `wider` than the screen, an ED or EL in colours, which would
// colour cells beyond it. A sequence of an ability the terminal lacks (`can`) fails too.
class ModelTerminal {
 public:
  explicit ModelTerminal(bool wider = true, const TerminalAbilities& can = {})
      : wider_(wider), can_(can) {}

  // Plays `bytes`; a step the renderer must never take fails the test.
  void Play(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        ASSERT_LT(end, bytes.size());
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (byte == '\r') {
        column_ = 1;
        pending_ = false;
        ++i;
      } else if (byte == '\n') {
        ASSERT_LT(row_, kScreenRows) << "a line feed on the last row scrolls";
        ++row_;
        pending_ = false;
        ++i;
      } else {
        ASSERT_GE(byte, 0x20) << "raw control byte " << int{byte};
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        Put(bytes.substr(i, length));
        i += length;
      }
    }
  }

  const TerminalCell& at(int row, int column) const {
    return cells_[(row - 1) * kScreenColumns + column - 1];
  }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  const Sgr& sgr() const { return sgr_; }

 private:
  void Put(const std::string& glyph) {
    if (pending_) {
      ASSERT_LT(row_, kScreenRows) << "a wrap on the last row scrolls";
      ++row_;
      column_ = 1;
      pending_ = false;
    }
    cells_[(row_ - 1) * kScreenColumns + column_ - 1] = TerminalCell{glyph, sgr_};
    if (column_ == kScreenColumns) {
      pending_ = true;
    } else {
      ++column_;
    }
  }

  // Blanks columns `from` to `to` of the cursor's row as an erase does.
  void Erase(int from, int to) {
    ASSERT_FALSE(sgr_.blink || sgr_.reverse) << "an erase with blink or reverse video";
    Sgr left;
    left.background = sgr_.background;
    for (int column = from; column <= std::min(to, kScreenColumns); ++column) {
      cells_[(row_ - 1) * kScreenColumns + column - 1] = TerminalCell{" ", left, true};
    }
  }

  void Control(const std::string& text, char final) {
    if (text == "?25" && (final == 'l' || final == 'h')) {
      ASSERT_TRUE(can_.cursor_visibility) << "cursor visibility on a terminal without it";
      cursor_visible_ = final == 'h';
      return;
    }
    const bool relative = final == 'A' || final == 'B' || final == 'C' || final == 'D';
    ASSERT_TRUE(can_.relative_moves || !relative) << "a relative move ESC [ " << text << final;
    ASSERT_TRUE(can_.column_move || final != 'G') << "a column move on a terminal without it";
    ASSERT_TRUE(can_.erase_characters || final != 'X') << "ECH on a terminal without it";
    ASSERT_TRUE(can_.erase_line || final != 'K') << "EL on a terminal without it";
    std::vector<int> params;
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find(';', start), text.size());
      params.push_back(end == start ? -1 : std::stoi(text.substr(start, end - start)));
      start = end + 1;
    }
    const auto param = [&](std::size_t i, int fallback) {
      return i < params.size() && params[i] > 0 ? params[i] : fallback;
    };
    pending_ = final == 'm' && pending_;
    switch (final) {
      case 'H':
        row_ = param(0, 1);
        column_ = param(1, 1);
        break;
      case 'G':
        column_ = param(0, 1);
        break;
      case 'C':
        column_ = std::min(kScreenColumns, column_ + param(0, 1));
        break;
      case 'D':
        column_ = std::max(1, column_ - param(0, 1));
        break;
      case 'B':
        row_ = std::min(kScreenRows, row_ + param(0, 1));
        break;
      case 'A':
        row_ = std::max(1, row_ - param(0, 1));
        break;
      case 'J':
        // ED 2 anywhere, or ED 0 from the top left, where the terminal has only that.
        ASSERT_EQ(param(0, 0), can_.erase_screen ? 2 : 0);
        ASSERT_TRUE(can_.erase_screen || (row_ == 1 && column_ == 1)) << "ED 0 not from home";
        ASSERT_TRUE(!wider_ || sgr_.background == 0) << "a screen erase in colours";
        for (int row = 1; row <= kScreenRows; ++row) {
          const int keep = row_;
          row_ = row;
          Erase(1, kScreenColumns);
          row_ = keep;
        }
        break;
      case 'K':
        ASSERT_EQ(param(0, 0), 0);
        ASSERT_TRUE(!wider_ || sgr_.background == 0) << "a line erase in colours";
        Erase(column_, kScreenColumns);
        break;
      case 'X':
        Erase(column_, column_ + param(0, 1) - 1);
        break;
      case 'm':
        for (const int p : params) Rendition(p < 0 ? 0 : p);
        break;
      default:
        FAIL() << "unexpected sequence ESC [ " << text << final;
    }
  }

  void Rendition(int p) {
    const auto lacks = [&](bool ability, std::initializer_list<int> codes) {
      for (const int code : codes) ASSERT_TRUE(ability || p != code) << "SGR " << p;
    };
    lacks(can_.bold, {1});
    lacks(can_.blink, {5});
    lacks(can_.reverse, {7});
    lacks(can_.single_resets, {22, 25, 27});
    lacks(can_.default_colours, {39, 49});
    ASSERT_TRUE(can_.colours || !((p >= 30 && p <= 47) || p >= 90)) << "SGR " << p;
    ASSERT_TRUE(can_.bright_colours || p < 90) << "SGR " << p;
    if (p == 0) sgr_ = Sgr{};
    if (p == 1) sgr_.bold = true;
    if (p == 22) sgr_.bold = false;
    if (p == 5) sgr_.blink = true;
    if (p == 25) sgr_.blink = false;
    if (p == 7) sgr_.reverse = true;
    if (p == 27) sgr_.reverse = false;
    if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) sgr_.foreground = p;
    if (p == 39) sgr_.foreground = 0;
    if (p >= 40 && p <= 47) sgr_.background = p;
    if (p == 49) sgr_.background = 0;
  }

  bool wider_;
  TerminalAbilities can_;
  std::vector<TerminalCell> cells_ = std::vector<TerminalCell>(kScreenRows * kScreenColumns);
  int row_ = 1;
  int column_ = 1;
  bool pending_ = false;
  bool cursor_visible_ = true;
  Sgr sgr_;
};

// The rendition a cell's attribute asks for on a terminal that `can` do so much: colours
// (blue and red, cyan and brown swap; bright ones as bold on eight colours), or bold, blink
// and reverse only; without what the terminal lacks.
Sgr Expected(uint8_t attribute, bool colour, const TerminalAbilities& can = {}) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool blink = can.blink && (attribute & 0x80) != 0;
  const bool bright = (foreground & 8) != 0;
  if (!colour) return Sgr{0, 0, can.bold && bright, blink, can.reverse && background != 0};
  return Sgr{(bright && can.bright_colours ? 90 : 30) + kAnsi[foreground & 7],
             40 + kAnsi[background], can.bold && bright && !can.bright_colours, blink, false};
}

// True when the model cell shows what `cell` asks for. A blank shows only its background,
// blink and reverse video (a white-on-black one also in the terminal's own colours), except
// under a shown cursor, which some terminals draw in the cell's foreground.
bool Shows(const TerminalCell& shown, const Cell& cell, bool colour, bool under_cursor,
           const TerminalAbilities& can = {}) {
  if (shown.glyph != Cp437Glyph(cell.character)) return false;
  const Sgr wanted = Expected(cell.attribute, colour, can);
  const bool blank = shown.glyph == " ";
  if (blank && cell.attribute == 0x07 && shown.sgr.background == 0 && !shown.sgr.blink &&
      !shown.sgr.reverse && (!under_cursor || shown.sgr.foreground == 0)) {
    return true;
  }
  if (!blank || under_cursor) return !shown.erased && shown.sgr == wanted;
  return shown.sgr.background == wanted.background && shown.sgr.blink == wanted.blink &&
         shown.sgr.reverse == wanted.reverse;
}

// Fails unless the model shows every cell of `screen` and its cursor, if shown (and the
// terminal can hide it).
void ExpectShows(const ModelTerminal& terminal, const CellScreen& screen, bool colour,
                 const TerminalAbilities& can = {}) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const bool under_cursor =
          screen.CursorVisible() && row == screen.CursorRow() && column == screen.CursorColumn();
      ASSERT_TRUE(Shows(terminal.at(row, column), screen.Cells()[row - 1][column - 1], colour,
                        under_cursor, can))
          << row << "," << column;
    }
  }
  // A hidden cursor is not seen wherever it is.
  if (can.cursor_visibility) {
    EXPECT_EQ(terminal.cursor_visible(), screen.CursorVisible());
  }
  if (screen.CursorVisible()) {
    EXPECT_EQ(terminal.row(), screen.CursorRow());
    EXPECT_EQ(terminal.column(), screen.CursorColumn());
  }
}

// Random screens of the shapes the program draws: coloured clears, runs of text with
// gaps, single changed digits, control and high bytes, a plain clear at the end.
// On a terminal that `fits` the screen exactly the renderer may erase in colours; `can` is
// what the terminal takes.
void PlayRandomFrames(bool colour, bool fits, unsigned seed, const TerminalAbilities& can = {}) {
  RecordingOutput output;
  TerminalRenderer renderer(output, colour, Utf8Glyphs(), can);
  if (fits) renderer.set_terminal_size(kScreenColumns, kScreenRows);
  CellScreen screen(renderer);
  ModelTerminal terminal(!fits, can);
  colour = colour && can.colours;
  std::mt19937 random(seed);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int frame = 0; frame < 120; ++frame) {
    const int kind = pick(0, 9);
    if (kind == 0) {
      screen.SetColourPair(pick(0, 31), pick(0, 7));
      screen.ClearScreen();
    } else if (kind == 1) {
      screen.SetColourPair(7, 0);
      screen.ClearScreen();
    }
    for (int run = pick(0, 6); run > 0; --run) {
      if (pick(0, 2) == 0) screen.SetColourPair(pick(0, 31), pick(0, 7));
      screen.MoveCursor(pick(1, 25), pick(1, 80));
      std::string text(static_cast<std::size_t>(pick(1, 40)), ' ');
      for (char& c : text) c = pick(0, 3) == 0 ? ' ' : static_cast<char>(pick(0, 255));
      if (pick(0, 3) == 0) text = std::to_string(pick(0, 70000));
      screen.WriteText(text);
    }
    screen.MoveCursor(pick(1, 25), pick(1, 80));
    screen.SetCursorVisible(pick(0, 1) == 1 || frame == 119);  // the end shows the cursor
    const std::size_t before = output.writes.size();
    screen.Present(frame == 119 ? PresentReason::kEnd : PresentReason::kBeforeKey);
    for (std::size_t i = before; i < output.writes.size(); ++i) terminal.Play(output.writes[i]);
    SCOPED_TRACE("frame " + std::to_string(frame));
    ExpectShows(terminal, screen, colour, can);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_EQ(terminal.sgr(), Sgr{});  // the end leaves the rendition reset
}

TEST(TerminalStreamTest, EveryFrameLeavesTheTerminalShowingTheCells) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (const bool fits : {false, true}) {
      PlayRandomFrames(true, fits, seed);
      PlayRandomFrames(false, fits, seed);
    }
  }
}

// An output whose terminal takes nothing while `stalled`: what is queued then waits in
// `queued`, and the first Busy after the stall hands it on.
class StallingOutput : public RecordingOutput {
 public:
  void Queue(std::string_view bytes) override {
    if (stalled) {
      queued += bytes;
    } else {
      Write(bytes);
    }
  }
  bool Busy() override {
    if (!stalled && !queued.empty()) Write(std::exchange(queued, {}));
    return !queued.empty();
  }

  bool stalled = false;
  std::string queued;  // bytes the terminal has not taken
};

// Progress frames while the terminal takes nothing: the first is queued, the later ones wait
// held; once the terminal has room, one frame brings it from the queued one to the newest
// cells, with no frame between them half sent.
TEST(TerminalStreamTest, FramesWhileTheOutputIsBusyMergeIntoTheNext) {
  StallingOutput output;
  double now = 0;
  TerminalRenderer renderer(output, true);
  CellScreen screen(renderer, [&] { return now; });
  ModelTerminal terminal;
  screen.SetColourPair(15, 1);
  screen.ClearScreen();
  screen.Present(PresentReason::kBeforeKey);
  output.stalled = true;
  for (int record = 1; record <= 40; ++record) {
    now += 0.05;
    screen.MoveCursor(11, 35);
    screen.WriteText("Name " + std::to_string(record) + "   ");
    screen.MoveCursor(19, 35);
    screen.WriteText(std::to_string(record));
    screen.Present(PresentReason::kProgress);
    if (record == 1) {
      ASSERT_FALSE(output.queued.empty());
    }
  }
  // Only the first progress frame went out, to the queue.
  EXPECT_EQ(output.queued.find("Name 2"), std::string::npos);
  EXPECT_EQ(output.writes.size(), 1u);
  output.stalled = false;
  now += 0.05;
  screen.Present(PresentReason::kProgress);
  for (const std::string& write : output.writes) terminal.Play(write);
  ExpectShows(terminal, screen, true);
  EXPECT_NE(output.writes.back().find("40"), std::string::npos);
}

// Terminals that lack abilities, as their terminfo entries say: a VT100 (no column move, ECH,
// cursor visibility, single resets or colours), one of eight colours without the xterm
// family's extras, one with absolute moves and no erase but of the screen, and one with no
// attributes at all. Every frame shows the cells with only the sequences each has.
TEST(TerminalStreamTest, ATerminalGetsOnlyTheSequencesItHas) {
  TerminalAbilities vt100;
  vt100.column_move = vt100.erase_characters = vt100.cursor_visibility = false;
  vt100.erase_screen = false;
  vt100.single_resets = vt100.colours = vt100.default_colours = vt100.bright_colours = false;
  TerminalAbilities eight_colours;
  eight_colours.erase_characters = eight_colours.single_resets = false;
  eight_colours.default_colours = eight_colours.bright_colours = false;
  TerminalAbilities absolute = vt100;
  absolute.relative_moves = absolute.erase_line = false;
  TerminalAbilities bare = absolute;
  bare.bold = bare.blink = bare.reverse = false;
  for (const auto& [name, can] : {std::pair{"vt100", vt100}, std::pair{"eight", eight_colours},
                                  std::pair{"absolute", absolute}, std::pair{"bare", bare}}) {
    SCOPED_TRACE(name);
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      for (const bool fits : {false, true}) {
        PlayRandomFrames(true, fits, seed, can);
        PlayRandomFrames(false, fits, seed, can);
      }
    }
  }
}

TEST(TerminalStreamTest, ShortGapsAreWrittenAndClearsAreErased) {
  RecordingOutput output;
  TerminalRenderer renderer(output, true);
  CellScreen screen(renderer);
  screen.SetColourPair(14, 1);
  screen.ClearScreen();
  screen.MoveCursor(23, 26);
  screen.WriteText("Telephone Area Codes Updated");
  screen.Present(PresentReason::kBeforeKey);
  // A word at a time is written where blanks fall on blanks: one move for the whole line.
  screen.MoveCursor(23, 26);
  screen.WriteText("Telephone-Area-Codes-Updated");
  screen.MoveCursor(23, 54);
  output.writes.clear();
  screen.Present(PresentReason::kBeforeKey);
  EXPECT_NE(output.All().find("-Area-"), std::string::npos);
  EXPECT_LE(output.All().size(), 32u);

  // A screen cleared white on black: the reset and one erase, not 2,000 blanks.
  screen.SetColourPair(7, 0);
  screen.ClearScreen();
  output.writes.clear();
  screen.Present(PresentReason::kEnd);
  EXPECT_EQ(output.All(), "\x1b[m\x1b[2J\x1b[H");
}

// One change drawn on a screen that shows a first frame already: the bytes the encoder sends
// for it, which the model must turn into the same cells.
struct EncodingCase {
  const char* what;
  bool colour;
  bool fits;                                // the terminal is exactly 80 columns wide
  std::function<void(CellScreen&)> before;  // drawn first, with the cursor hidden
  std::function<void(CellScreen&)> change;  // then drawn on it
  std::string bytes;                        // what the change is sent as
};

// Writes `text` at row, column in colours foreground, background.
std::function<void(CellScreen&)> Text(int row, int column, int foreground, int background,
                                      std::string text) {
  return [=](CellScreen& screen) {
    screen.SetColourPair(foreground, background);
    screen.MoveCursor(row, column);
    screen.WriteText(text);
  };
}

// A screen cleared in colours foreground, background.
std::function<void(CellScreen&)> Cleared(int foreground, int background) {
  return [=](CellScreen& screen) {
    screen.SetColourPair(foreground, background);
    screen.ClearScreen();
  };
}

// A screen cleared in colours foreground, background, with rows 1 and 25 full, which an erase
// of the whole screen would take away, and `text` at row 5, column 10. Its last cell drawn
// leaves the terminal waiting to wrap, in no known column.
std::function<void(CellScreen&)> Framed(int foreground, int background, std::string text = "") {
  return [=](CellScreen& screen) {
    Cleared(foreground, background)(screen);
    Text(1, 1, foreground, background, std::string(kScreenColumns, '='))(screen);
    Text(25, 1, foreground, background, std::string(kScreenColumns, '='))(screen);
    if (!text.empty()) Text(5, 10, foreground, background, text)(screen);
  };
}

std::function<void(CellScreen&)> Both(std::function<void(CellScreen&)> first,
                                      std::function<void(CellScreen&)> second) {
  return [=](CellScreen& screen) {
    first(screen);
    second(screen);
  };
}

TEST(TerminalStreamTest, EachChangeGoesOutInItsShortestKnownForm) {
  const auto blue = Framed(14, 1);  // yellow on blue, as the program's screens
  const EncodingCase cases[] = {
      {"a word", true, true, blue, Text(5, 10, 14, 1, "word"), "\x1b[5;10Hword"},
      {"only the foreground changes", true, true, blue, Text(5, 10, 11, 1, "word"),
       "\x1b[5;10H\x1b[96mword"},
      {"reset and one colour where shorter", true, true, blue,
       Both(Text(5, 10, 30, 1, "x"), Text(5, 11, 7, 0, "y")), "\x1b[5;10H\x1b[5mx\x1b[;37;40my"},
      {"two blanks written rather than moved over", true, true, blue,
       Both(Text(5, 10, 14, 1, "ab"), Text(5, 14, 14, 1, "cd")), "\x1b[5;10Hab  cd"},
      {"a long gap moved over along the row", true, true, blue,
       Both(Text(5, 10, 14, 1, "ab"), Text(5, 40, 14, 1, "cd")), "\x1b[5;10Hab\x1b[40Gcd"},
      {"down two rows keeps the column", true, true, blue,
       Both(Text(5, 10, 14, 1, "a"), Text(7, 11, 14, 1, "b")), "\x1b[5;10Ha\x1b[2Bb"},
      {"the next row after the last column", true, true, blue,
       Both(Text(5, 80, 14, 1, "a"), Text(6, 1, 14, 1, "b")), "\x1b[5;80Ha\r\nb"},
      {"row 1 needs no row number", true, true, blue, Text(1, 30, 14, 1, "a"), "\x1b[;30Ha"},
      {"a word blanked is erased", true, true, Framed(14, 1, "abcdefghij          |"),
       Text(5, 10, 14, 1, "          "), "\x1b[5;10H\x1b[10X"},
      {"a short word blanked is written", true, true, Framed(14, 1, "abc"),
       Text(5, 10, 14, 1, "   "), "\x1b[5;10H   "},
      {"blanks in another background are erased in it", true, true, blue,
       Text(5, 10, 14, 4, "          "), "\x1b[5;10H\x1b[41m\x1b[10X"},
      {"blinking blanks are written, never erased", true, true, blue, Text(5, 10, 30, 1, "      "),
       "\x1b[5;10H\x1b[5m      "},
      {"a row's end blanked is erased to the line's end", true, true,
       Framed(14, 1, std::string(71, 'x')), Text(5, 41, 14, 1, std::string(40, ' ')),
       "\x1b[5;41H\x1b[K"},
      {"but only by characters where the terminal is wider", true, false,
       Framed(14, 1, std::string(71, 'x')), Text(5, 41, 14, 1, std::string(40, ' ')),
       "\x1b[5;41H\x1b[40X"},
      {"a clear to white on black is the reset and one erase", true, true, blue, Cleared(7, 0),
       "\x1b[m\x1b[2J"},
      {"a clear to another background is one erase in it", true, true, blue, Cleared(15, 4),
       "\x1b[97;41m\x1b[2J"},
      {"the blank under a shown cursor is written in its colours", true, true, blue,
       [](CellScreen& screen) {
         screen.MoveCursor(5, 10);
         screen.SetCursorVisible(true);
       },
       "\x1b[5;10H \x1b[D\x1b[?25h"},
      {"plain: a word blanked is erased", false, true, Framed(7, 0, "abcdefghij          |"),
       Text(5, 10, 7, 0, "          "), "\x1b[5;10H\x1b[10X"},
      {"plain: reverse blanks are written, never erased", false, true, Framed(7, 0),
       Text(5, 10, 0, 7, "      "), "\x1b[5;10H\x1b[7m      "},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingOutput output;
    TerminalRenderer renderer(output, c.colour);
    if (c.fits) renderer.set_terminal_size(kScreenColumns, kScreenRows);
    CellScreen screen(renderer);
    ModelTerminal terminal(!c.fits);
    screen.SetCursorVisible(false);
    c.before(screen);
    screen.Present(PresentReason::kBeforeKey);
    terminal.Play(output.All());
    ExpectShows(terminal, screen, c.colour);
    output.writes.clear();
    c.change(screen);
    screen.Present(PresentReason::kBeforeKey);
    EXPECT_EQ(output.All(), c.bytes);
    terminal.Play(output.All());
    ExpectShows(terminal, screen, c.colour);
  }
}

}  // namespace
}  // namespace zonefix::platform
