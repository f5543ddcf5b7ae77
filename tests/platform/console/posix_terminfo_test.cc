#include "platform/console/posix_terminfo.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <ostream>
#include <string>

namespace zonefix::platform {

// Shows the abilities a failed comparison found, one letter a lacking one.
void PrintTo(const TerminalAbilities& can, std::ostream* out) {
  const bool abilities[] = {can.column_move,   can.relative_moves, can.erase_characters,
                            can.erase_line,    can.erase_screen,   can.cursor_visibility,
                            can.bold,          can.blink,          can.reverse,
                            can.single_resets, can.colours,        can.default_colours,
                            can.bright_colours};
  // Column, relative, X (ech), K (el), J (ed 2), visibility, bold, blink, reverse, single
  // resets, colours, default colours, bright colours.
  const char letters[] = "grxkjvbirsc9B";
  for (std::size_t i = 0; i < std::size(abilities); ++i)
    *out << (abilities[i] ? '+' : '-') << letters[i];
  *out << " colours";
  for (const std::string& form : can.foreground) *out << ' ' << form;
  *out << " /";
  for (const std::string& form : can.background) *out << ' ' << form;
}

namespace {

// The abilities the entries of the system's terminfo database give (Debian's ncurses-base).
TEST(TerminfoAbilitiesTest, EachEntryGivesWhatItOffers) {
  const TerminalAbilities all;  // everything the renderer writes
  TerminalAbilities vt100;
  vt100.column_move = vt100.erase_characters = vt100.cursor_visibility = false;
  vt100.erase_screen = false;
  vt100.single_resets = vt100.colours = vt100.default_colours = vt100.bright_colours = false;
  TerminalAbilities vt220 = vt100;
  vt220.cursor_visibility = vt220.single_resets = vt220.erase_characters = true;
  // Colours in the indexed form only: SGR 38;5;N and 48;5;N, the bright ones 8-15 too.
  TerminalAbilities indexed = all;
  for (int colour = 0; colour < 16; ++colour) {
    indexed.foreground[colour] = "38;5;" + std::to_string(colour);
    if (colour < 8) indexed.background[colour] = "48;5;" + std::to_string(colour);
  }
  const struct {
    std::string term;
    std::optional<TerminalAbilities> abilities;
  } cases[] = {
      // The xterm family keeps every sequence of today, 8 colours or 256.
      {"xterm", all},
      {"xterm-256color", all},
      {"tmux", all},
      {"tmux-256color", all},
      {"screen", all},
      {"screen-256color", all},
      {"linux", all},
      {"rxvt-unicode-256color", indexed},
      {"vt100", vt100},
      {"vt220", vt220},
      // No ECMA-48 cursor addressing, or no entry at all: plain snapshots.
      {"vt52", std::nullopt},
      {"dumb", std::nullopt},
      {"no-such-terminal", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<TerminalAbilities> got = TerminfoAbilities(c.term);
    ASSERT_EQ(got.has_value(), c.abilities.has_value()) << c.term;
    if (!got) continue;
    EXPECT_EQ(*got, *c.abilities) << c.term;
  }
}

// A type with no entry here is said once, and drawn with the basics where its name is of the
// xterm family; an entry that lacks what the screen needs is no such case.
TEST(TerminfoAbilitiesTest, ATypeWithNoEntryIsSaidAndXtermNamesGetTheBasics) {
  TerminalAbilities basics;
  basics.bright_colours = false;
  std::string notice;
  EXPECT_EQ(TerminalAbilitiesOf("xterm-made-up", notice), basics);
  EXPECT_EQ(notice,
            "the terminal type xterm-made-up has no terminfo entry here; the screen is drawn "
            "with the basic sequences of an xterm");
  EXPECT_EQ(TerminalAbilitiesOf("made-up-terminal", notice), std::nullopt);
  EXPECT_EQ(notice,
            "the terminal type made-up-terminal has no terminfo entry here; the screens are "
            "shown as plain text");
  for (const char* term : {"xterm", "vt52", ""}) {
    EXPECT_EQ(TerminalAbilitiesOf(term, notice), TerminfoAbilities(term)) << term;
    EXPECT_EQ(notice, "") << term;
  }
}

}  // namespace
}  // namespace zonefix::platform
