// The shells' completions of zonefix, made from the option table as --help is: the options
// not given yet, file names after an option whose value is a file, directory names after one
// whose value is a directory (DIR), the choices of one whose value is one of a few words, and
// nothing else, since zonefix takes no arguments.
#pragma once

#include <span>
#include <string>

#include "update/command_line/command_line.h"

namespace zonefix {

// The bash completion script of the options of `table`.
std::string BashCompletion(std::span<const OptionSpec> table);

// The zsh completion function (_zonefix) of the options of `table`.
std::string ZshCompletion(std::span<const OptionSpec> table);

// The fish completion script of the options of `table`.
std::string FishCompletion(std::span<const OptionSpec> table);

}  // namespace zonefix
