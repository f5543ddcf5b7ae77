#include "state/program_line.h"

namespace zonefix {

std::string ProgramLine(std::string_view text) {
  std::string line = "zonefix: ";
  line += text;
  line += '\n';
  return line;
}

}  // namespace zonefix
