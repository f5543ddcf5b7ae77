/*
 * Checks, from plain values and without a real terminal, how the console chooses its input,
 * drawing and colours, and which terminal sizes it turns down.
 */
#include "platform/console/console.h"

#include <gtest/gtest.h>

namespace zonefix::platform {
namespace {

// Input follows stdin alone. Drawing needs stdout to be a terminal and TERM to be set, not empty
// and not "dumb". Colour needs drawing as well as a NO_COLOR that is unset or empty.
TEST(ConsoleTest, DecidesScreenAndKeyboardApart) {
  struct Case {
    bool stdin_tty, stdout_tty;
    std::optional<std::string> term;
    std::optional<std::string> no_colour;
    bool terminal_input, terminal_output, colour;
  };
  const Case cases[] = {
      {true, true, "xterm-256color", std::nullopt, true, true, true},
      {true, true, "xterm", "1", true, true, false},  // NO_COLOR: plain drawing
      {true, true, "xterm", "", true, true, true},    // an empty NO_COLOR leaves colours on
      {true, true, "dumb", std::nullopt, true, false, false},  // a dumb terminal: plain text
      {true, true, "", std::nullopt, true, false, false},
      {true, true, std::nullopt, std::nullopt, true, false, false},
      {false, true, "screen", std::nullopt, false, true, true},  // keys from a pipe
      {true, false, "xterm", std::nullopt, true, false, false},  // drawn as text
      {false, false, "xterm", std::nullopt, false, false, false},
  };
  for (const Case& c : cases) {
    const ConsoleTraits traits = DecideConsole(c.stdin_tty, c.stdout_tty, c.term, c.no_colour);
    // Keeps an unset TERM apart from an empty one, which prints as nothing.
    const std::string label = c.term.value_or("(unset)");
    EXPECT_EQ(traits.terminal_input, c.terminal_input) << label;
    EXPECT_EQ(traits.terminal_output, c.terminal_output) << label;
    EXPECT_EQ(traits.colour, c.colour) << label;
  }
}

// An empty result means the size will do. The limits are tried from both sides: 80 columns pass
// and 79 fail, 24 rows pass and 23 fail.
TEST(ConsoleTest, RefusesATerminalSmallerThanTheScreen) {
  EXPECT_EQ(TerminalSizeProblem(80, 25), "");
  EXPECT_EQ(TerminalSizeProblem(80, 24), "");  // the bottom frame row is left off
  EXPECT_EQ(TerminalSizeProblem(200, 60), "");
  EXPECT_EQ(TerminalSizeProblem(0, 0), "");  // size unknown
  EXPECT_EQ(TerminalSizeProblem(79, 25),
            "the terminal is 79 columns by 25 rows; it needs at least 80 columns and 24 "
            "rows");
  EXPECT_NE(TerminalSizeProblem(80, 23), "");
}

}  // namespace
}  // namespace zonefix::platform
