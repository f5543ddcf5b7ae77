// The run options: how the command line sets them, and a dry run against a real one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/program_end.h"
#include "platform/console/screen.h"
#include "support/board_fixture.h"
#include "support/report_fixture.h"
#include "update/command_line.h"

namespace zonefix {
namespace {

using platform::PresentReason;
using testing::BoardFixture;
using testing::HostCall;
using testing::MixedUsers;

// Options stored before a misuse is found stay in place: --dry-run --verbose ends as kMisuse with
// dryRun true, and a second --report leaves the path at "a".
TEST(RunOptionsTest, CommandLineSetsTheOptions) {
  struct Case {
    std::vector<std::string> arguments;
    CommandLineAction action;
    bool dryRun;
    std::string reportPath;
    std::string messageStart;  // of the message, for every action but kRun
  };
  // The argument after --report does not count as a file name when it is empty or is --dry-run; a
  // name that begins with a dash can still be given with a directory in front, as in ./-x.csv.
  const Case cases[] = {
      {{"--dry-run"}, CommandLineAction::kRun, true, "", ""},
      {{"--report", "moves.csv"}, CommandLineAction::kRun, false, "moves.csv", ""},
      {{"--dry-run", "--report", "m.csv"}, CommandLineAction::kRun, true, "m.csv", ""},
      {{"--report", "m.csv", "--dry-run"}, CommandLineAction::kRun, true, "m.csv", ""},
      {{"--report", "./-x.csv"}, CommandLineAction::kRun, false, "./-x.csv", ""},
      {{"--report"}, CommandLineAction::kMisuse, false, "", "zonefix: --report needs a FILE\n"},
      {{"--report", ""}, CommandLineAction::kMisuse, false, "", "zonefix: --report needs a FILE\n"},
      {{"--report", "--dry-run"},
       CommandLineAction::kMisuse,
       false,
       "",
       "zonefix: --report needs a FILE\n"},
      {{"--report", "a", "--report", "b"},
       CommandLineAction::kMisuse,
       false,
       "a",
       "zonefix: --report given twice\n"},
      {{"--dry-run", "--verbose"},
       CommandLineAction::kMisuse,
       true,
       "",
       "zonefix: unknown argument '--verbose'\n"},
      {{"--dry-run", "--help"}, CommandLineAction::kHelp, true, "", "usage: zonefix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // Each case starts from the defaults; the expected false and empty values rely on it.
    RunOptions options;
    const CommandLine line = ParseCommandLine(c.arguments, options);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(options.dryRun, c.dryRun);
    EXPECT_EQ(options.reportPath, c.reportPath);
    // For kRun messageStart is empty and this comparison passes whatever the message is, hence the
    // check that follows.
    EXPECT_EQ(line.message.substr(0, c.messageStart.size()), c.messageStart);
    if (c.action == CommandLineAction::kRun) {
      EXPECT_EQ(line.message, "");
    }
    if (c.action == CommandLineAction::kMisuse) {
      // A misuse message begins with its one-line complaint, matched above, and must also carry
      // the usage line.
      EXPECT_NE(line.message.find("usage: zonefix [--dry-run] [--report FILE]"), std::string::npos);
    }
  }
}

TEST(RunOptionsTest, HelpDescribesEveryOption) {
  RunOptions options;
  const std::string help = ParseCommandLine({"--help"}, options).message;
  // Each string begins with a line break and an indent and ends with a space, so a mention of the
  // option within the usage line does not satisfy it.
  for (const char* option :
       {"\n  --dry-run ", "\n  --report FILE ", "\n  --help ", "\n  --version "}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// Runs the program on MixedUsers(), answering "Y".
void RunMixedUsers(BoardFixture& board, bool dryRun) {
  board.WriteBoard(MixedUsers().Bytes());
  board.console.keyboard.Type('Y');
  // The option goes straight into the state, so the dry run test does not depend on the parser.
  board.state().options.dryRun = dryRun;
  EXPECT_EQ(board.Run(), kExitUpdated);
}

TEST(DryRunTest, ShowsWhatARealRunShowsAndWritesNothing) {
  BoardFixture dry;
  RunMixedUsers(dry, true);
  EXPECT_EQ(dry.Users(), MixedUsers().Bytes());
  // Counting host calls catches a write that puts back the same bytes, which the comparison of
  // contents above would let through.
  EXPECT_EQ(dry.dos.fs.Count(HostCall::kWrite), 0);
  EXPECT_EQ(dry.state().AccessMode, 0);  // the user data file was opened read-only

  BoardFixture real;
  RunMixedUsers(real, false);
  EXPECT_NE(real.Users(), MixedUsers().Bytes());
  EXPECT_EQ(real.dos.fs.Count(HostCall::kWrite), 2);
  EXPECT_EQ(real.state().AccessMode, 2);

  EXPECT_EQ(dry.state().RecordsRead, 3);
  EXPECT_EQ(dry.state().RecordsFixed, real.state().RecordsFixed);
  EXPECT_EQ(dry.state().RecordsFixed, 2);

  // Screen by screen the same, but for the closing message.
  const auto& dryScreens = dry.screen().recorder.presented;
  const auto& realScreens = real.screen().recorder.presented;
  // Stops the test when the counts differ, since the loop would otherwise index past the end of a
  // shorter realScreens.
  ASSERT_EQ(dryScreens.size(), realScreens.size());
  for (std::size_t i = 0; i < dryScreens.size(); ++i) {
    EXPECT_EQ(dryScreens[i].reason, realScreens[i].reason) << i;
    for (int row = 1; row <= 25; ++row) {
      // Row 23 is left out on each screen, not just the last; the closing checks below look at it
      // only on the last screen shown before a pause.
      if (row == 23) continue;
      EXPECT_EQ(BoardFixture::RowOf(dryScreens[i].cells, row),
                BoardFixture::RowOf(realScreens[i].cells, row))
          << "screen " << i << ", row " << row;
    }
  }
  const auto closing = [](const BoardFixture& board) {
    return BoardFixture::RowOf(board.LastPresented(PresentReason::kBeforePause), 23);
  };
  EXPECT_NE(closing(dry).find("Dry run -- no records were written"), std::string::npos);
  EXPECT_NE(closing(real).find("Telephone Area Codes Updated"), std::string::npos);
}

}  // namespace
}  // namespace zonefix
