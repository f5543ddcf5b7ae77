// The program's command line: without arguments it runs the update; --dry-run and --report
// change the run, --help and --version answer at once.
#pragma once

#include <string>
#include <vector>

#include "state/program_state.h"

namespace zonefix {

// What the command line asks for.
enum class CommandLineAction {
  kRun,      // run the update with the options filled in
  kHelp,     // print the help text on standard output, exit 0
  kVersion,  // print the version on standard output, exit 0
  kMisuse,   // print the usage message on standard error, exit 2
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::kRun;  // what to do
  std::string message;                                 // what to print for every action but kRun
};

// The program's name and version, "zonefix X.Y.Z", as --version and the first title line show it.
std::string ProgramVersion();

// Reads the arguments after the program name into `options`, in order: --help or --version
// answers at once, a wrong argument stops the reading with a usage message.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, RunOptions& options);

}  // namespace zonefix
