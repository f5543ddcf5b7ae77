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

}  // namespace
}  // namespace zonefix::platform
