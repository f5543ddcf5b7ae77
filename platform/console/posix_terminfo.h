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

// The abilities of a terminal of type `term` as TerminfoAbilities gives them; for a type
// with no entry here, sets `notice` to a line saying so, and gives the ECMA-48 basics (with
// the cursor's visibility, but bright colours as bold) where the name says it is one of the
// xterm family, else nothing: plain snapshots.
std::optional<TerminalAbilities> TerminalAbilitiesOf(const std::string& term, std::string& notice);

}  // namespace zonefix::platform
