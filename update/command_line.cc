/*
 * Turns the argument list into one answer plus the options for a run. A single pass from left to
 * right returns at the first argument that settles the answer, leaving later ones unread. Nothing
 * here prints or exits: the text travels back in the message.
 */
#include "update/command_line.h"

namespace zonefix {

namespace {

constexpr const char* kUsage = "usage: zonefix [--dry-run] [--report FILE] [--help] [--version]\n";

constexpr const char* kHelpBody =
    "\n"
    "Run in the bulletin board's directory. zonefix finds RODEDEZU.DAT there or along\n"
    "PATH, takes the data directory of ALLUSERS.DAT from it, asks for confirmation and\n"
    "moves every user's voice and data phone of the 210 listed exchanges from area\n"
    "code 714 to 909, rewriting the records in place.\n"
    "\n"
    "Drive letters map to host directories through ZONEFIX_DRIVE_A .. ZONEFIX_DRIVE_Z;\n"
    "drive C is / unless ZONEFIX_DRIVE_C is set.\n"
    "\n"
    "  --dry-run      read, show and count the records as a real run does, but write\n"
    "                 nothing (ALLUSERS.DAT is opened read-only)\n"
    "  --report FILE  also write a CSV list of the rewritten records to FILE, a new\n"
    "                 file; an existing FILE is refused before anything is done\n"
    "  --help         show this text\n"
    "  --version      show the version\n";

// The usage error `problem`, followed by the usage line.
CommandLine Misuse(const std::string& problem) {
  return {CommandLineAction::kMisuse, "zonefix: " + problem + "\n" + kUsage};
}

}  // namespace

std::string ProgramVersion() {
  return std::string("zonefix ") + ZONEFIX_VERSION;
}

// Options set before a refusal stay set: --dry-run --bogus returns kMisuse with dryRun already
// true.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, RunOptions& options) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // One operand must be a std::string, as two char pointers cannot be added.
    if (argument == "--help") return {CommandLineAction::kHelp, kUsage + std::string(kHelpBody)};
    if (argument == "--version") {
      return {CommandLineAction::kVersion, ProgramVersion() + "\n"};
    }
    if (argument == "--dry-run") {
      options.dryRun = true;
    } else if (argument == "--report") {
      // An option in the place of FILE is taken as a forgotten FILE, not as a file name.
      if (i + 1 == arguments.size() || arguments[i + 1].empty() || arguments[i + 1][0] == '-') {
        return Misuse("--report needs a FILE");
      }
      // An empty reportPath means not given yet, which works because an empty FILE is refused
      // above.
      if (!options.reportPath.empty()) return Misuse("--report given twice");
      // Steps over FILE: with --report at index 0, the next pass reads index 2.
      options.reportPath = arguments[++i];
    } else {
      return Misuse("unknown argument '" + argument + "'");
    }
  }
  // The default action is kRun, also for an empty argument list.
  return {};
}

}  // namespace zonefix
