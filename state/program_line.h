// The one form of the lines zonefix writes beside its screens: on standard error and as the
// summary of a run. Messages are built as bare text; the name of the program is put before
// them only here.
#pragma once

#include <string>
#include <string_view>

#include "state/program_state.h"

namespace zonefix {

// `text` as zonefix writes it: "zonefix: `text`" and a line end (a line end inside `text`,
// which only a host's name can hold, is kept as it is).
std::string ProgramLine(std::string_view text);

// Writes `line` as zonefix's line (ProgramLine) on the host's standard error, if it has one.
void SayOnErrorStream(ProgramState& state, const std::string& line);

}  // namespace zonefix
