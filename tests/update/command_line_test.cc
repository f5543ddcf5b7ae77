/*
 * Feeds argument lists to ParseCommandLine and checks the action and message that come back, and
 * that none of these lists turns on a dry run.
 */
#include "update/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zonefix {
namespace {

TEST(ParseCommandLineTest, ArgumentsChooseTheAction) {
  struct Case {
    std::vector<std::string> arguments;
    CommandLineAction action;
    std::string messageStart;
  };
  const std::string version = std::string("zonefix ") + ZONEFIX_VERSION + "\n";
  const Case cases[] = {
      {{}, CommandLineAction::kRun, ""},
      {{"--version"}, CommandLineAction::kVersion, version},
      {{"--help"}, CommandLineAction::kHelp, "usage: zonefix"},
      {{"--verbose"}, CommandLineAction::kMisuse, "zonefix: unknown argument '--verbose'"},
      {{"ALLUSERS.DAT"}, CommandLineAction::kMisuse, "zonefix: unknown argument 'ALLUSERS.DAT'"},
      {{"-"}, CommandLineAction::kMisuse, "zonefix: unknown argument '-'"},
  };
  for (const Case& c : cases) {
    // Fresh options for each case, so nothing set by one can show up in the next.
    RunOptions options;
    const CommandLine line = ParseCommandLine(c.arguments, options);
    EXPECT_EQ(line.action, c.action) << c.messageStart;
    // Text after messageStart goes unchecked here, and an empty messageStart matches any message;
    // kVersion and kRun therefore get a full comparison below.
    EXPECT_EQ(line.message.substr(0, c.messageStart.size()), c.messageStart);
    if (c.action == CommandLineAction::kVersion) {
      EXPECT_EQ(line.message, version);
    }
    if (c.action == CommandLineAction::kRun) {
      EXPECT_EQ(line.message, "");
    }
    EXPECT_FALSE(options.dryRun);
  }
}

}  // namespace
}  // namespace zonefix
