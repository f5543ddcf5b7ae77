#include "platform/console/console.h"

#include "platform/console/screen.h"

namespace zonefix::platform {

ConsoleTraits DecideConsole(bool stdinIsTerminal, bool stdoutIsTerminal,
                            const std::optional<std::string>& term, bool noColour) {
  ConsoleTraits traits;
  traits.terminalInput = stdinIsTerminal;
  traits.terminalOutput = stdoutIsTerminal && term && !term->empty() && *term != "dumb";
  traits.colour = traits.terminalOutput && !noColour;
  return traits;
}

std::string TerminalSizeProblem(int columns, int rows) {
  if (columns <= 0 || rows <= 0) return {};
  if (columns >= kScreenColumns && rows >= kScreenRows) return {};
  return "zonefix: the terminal is " + std::to_string(columns) + " columns by " +
         std::to_string(rows) + " rows; it needs at least " + std::to_string(kScreenColumns) +
         " columns and " + std::to_string(kScreenRows) + " rows";
}

}  // namespace zonefix::platform
