// The program's command line: options only, read with the C library's getopt_long from one
// table that also gives --help its text and the manual page its list of options.
// Options are given in full: an abbreviation, even an unambiguous one, is refused, so that a
// script keeps its meaning when options are added. A value follows its option either as the
// next argument (--report FILE) or after "=" (--report=FILE); "--" ends the options.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/environment.h"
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

// One option: a row of the table that drives the parser, --help and the manual page check.
struct OptionSpec {
  std::string_view name;        // the long name without its "--", as in "dry-run"
  std::string_view value_name;  // placeholder of its value, as in "FILE"; empty for no value
  std::string_view help;        // its --help text, one paragraph, wrapped when shown
  std::string_view summary;     // its one line in the shells' completions
  // Applies the option, with its value (empty for none), to `options`; returns the answer
  // that ends the reading (help, version, or a misuse whose message is its one line, to
  // which the parser adds the usage), or nothing to read on.
  std::optional<CommandLine> (*handle)(std::string_view value, RunOptions& options);
  char short_name = 0;            // its one-letter form, as 'h' for -h; 0 for none
  bool repeated = false;          // it may be given more than once
  std::string_view choices = {};  // the words its value may be, blank-separated; empty: any
};

// The program's options, in the order --help and the usage line show them.
std::span<const OptionSpec> OptionTable();

// The program's name and version, "zonefix X.Y.Z", as --version and the first title line show it.
std::string ProgramVersion();

// The usage line(s) of `table`, "usage: zonefix [--dry-run] ...", wrapped to 79 columns.
std::string UsageText(std::span<const OptionSpec> table);

// The whole --help text of the program's own table.
std::string HelpText();

// Reads the arguments after the program name into `options`, in order: --help or --version
// answers at once, a wrong argument stops the reading with a one-line message and the usage.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, RunOptions& options);

// Expands a leading "~" or "~user" in each path of `options` as the shell would, for a path
// the shell left as typed (after "=", or from a script that quotes it).
void ExpandHomeInOptions(RunOptions& options, const platform::Environment& environment);

// ParseCommandLine over the options of `table` in place of the program's own.
CommandLine ParseCommandLine(std::span<const OptionSpec> table,
                             const std::vector<std::string>& arguments, RunOptions& options);

}  // namespace zonefix
