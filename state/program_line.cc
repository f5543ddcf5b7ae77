/*
 * Puts the program's name and a line end around bare message text, and drops the line when the
 * host has no error stream.
 */
#include "state/program_line.h"

namespace zonefix {

std::string ProgramLine(std::string_view text) {
  std::string line = "zonefix: ";
  line += text;
  line += '\n';
  return line;
}

void SayOnErrorStream(ProgramState& state, const std::string& line) {
  if (state.host->errors != nullptr) state.host->errors->Write(ProgramLine(line));
}

}  // namespace zonefix
