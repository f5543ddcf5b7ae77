#include "platform/console/console.h"

#include <gtest/gtest.h>

namespace zonefix::platform {
namespace {

TEST(ConsoleTest, DecidesScreenAndKeyboardApart) {
  struct Case {
    bool stdinTty, stdoutTty;
    std::optional<std::string> term;
    bool noColour;
    bool terminalInput, terminalOutput, colour;
  };
  const Case cases[] = {
      {true, true, "xterm-256color", false, true, true, true},
      {true, true, "xterm", true, true, true, false},   // NO_COLOR: plain drawing
      {true, true, "dumb", false, true, false, false},  // a dumb terminal gets plain text
      {true, true, std::nullopt, false, true, false, false},
      {false, true, "screen", false, false, true, true},  // keys from a pipe, drawn on the terminal
      {true, false, "xterm", false, true, false, false},  // drawn as text, keys from the terminal
      {false, false, "xterm", false, false, false, false},
  };
  for (const Case& c : cases) {
    const ConsoleTraits traits = DecideConsole(c.stdinTty, c.stdoutTty, c.term, c.noColour);
    const std::string label = c.term.value_or("(unset)");
    EXPECT_EQ(traits.terminalInput, c.terminalInput) << label;
    EXPECT_EQ(traits.terminalOutput, c.terminalOutput) << label;
    EXPECT_EQ(traits.colour, c.colour) << label;
  }
}

TEST(ConsoleTest, RefusesATerminalSmallerThanTheScreen) {
  EXPECT_EQ(TerminalSizeProblem(80, 25), "");
  EXPECT_EQ(TerminalSizeProblem(200, 60), "");
  EXPECT_EQ(TerminalSizeProblem(0, 0), "");  // size unknown
  EXPECT_EQ(TerminalSizeProblem(79, 25),
            "zonefix: the terminal is 79 columns by 25 rows; it needs at least 80 columns and 25 "
            "rows");
  EXPECT_NE(TerminalSizeProblem(80, 24), "");
}

}  // namespace
}  // namespace zonefix::platform
