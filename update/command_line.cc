#include "update/command_line.h"

namespace zonefix {

namespace {

constexpr const char* kUsage = "usage: zonefix [--help] [--version]\n";

constexpr const char* kHelp =
    "usage: zonefix [--help] [--version]\n"
    "\n"
    "Run in the bulletin board's directory. zonefix finds RODEDEZU.DAT there or along\n"
    "PATH, takes the data directory of ALLUSERS.DAT from it, asks for confirmation and\n"
    "moves every user's voice and data phone of the 210 listed exchanges from area\n"
    "code 714 to 909, rewriting the records in place.\n"
    "\n"
    "Drive letters map to host directories through ZONEFIX_DRIVE_A .. ZONEFIX_DRIVE_Z;\n"
    "drive C is / unless ZONEFIX_DRIVE_C is set.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, RunOptions& options) {
  (void)options;  // no option of the run is given on the command line yet
  for (const std::string& argument : arguments) {
    if (argument == "--help") return {CommandLineAction::kHelp, kHelp};
    if (argument == "--version") {
      return {CommandLineAction::kVersion, std::string("zonefix ") + ZONEFIX_VERSION + "\n"};
    }
    return {CommandLineAction::kMisuse, "zonefix: unknown argument '" + argument + "'\n" + kUsage};
  }
  return {};
}

}  // namespace zonefix
