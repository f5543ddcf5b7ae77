// The terminal's abilities from its terminfo entry, through the system's terminfo library.
#pragma once

#include <optional>
#include <string>

#include "platform/console/terminal_abilities.h"

namespace zonefix::platform {

// What a terminal of type `term` takes of what the renderer writes, as its terminfo entry
// says: each ability where the entry gives its ECMA-48 sequence, which the renderer writes
// with the parameters that sequence takes (defaults left out). Nothing when the type has no entry,
// or no cursor addressing, screen erase or rendition reset of that form: such a terminal gets the
// plain snapshots. Members of the xterm family (SGR 24 and 39;49, a column move) take
// erase-character, the erase of the whole screen in place and the bright colours (SGR 90-97) also
// where their entries leave them out.
std::optional<TerminalAbilities> TerminfoAbilities(const std::string& term);

}  // namespace zonefix::platform
