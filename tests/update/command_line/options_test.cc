// The run options: a dry run against a real one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/run_end.h"
#include "platform/console/screen.h"
#include "support/board_fixture.h"
#include "support/report_fixture.h"

namespace zonefix {
namespace {

using platform::PresentReason;
using testing::BoardFixture;
using testing::HostCall;
using testing::MixedUsers;

// Runs the program on MixedUsers(), answering "Y".
void RunMixedUsers(BoardFixture& board, bool dry_run) {
  board.WriteBoard(MixedUsers().Bytes());
  board.console.keyboard.Type('Y');
  board.state().options.dry_run = dry_run;
  // A dry run must end with kExitUpdated too, so the exit status does not tell the two kinds of
  // run apart.
  EXPECT_EQ(board.Run(), kExitUpdated);
}

TEST(DryRunTest, ShowsWhatARealRunShowsAndWritesNothing) {
  BoardFixture dry;
  RunMixedUsers(dry, true);
  EXPECT_EQ(dry.Users(), MixedUsers().Bytes());
  EXPECT_EQ(dry.dos.fs.Count(HostCall::kWrite), 0);
  EXPECT_EQ(dry.state().AccessMode, 0);  // the user data file was opened read-only

  // A second fixture keeps the dry run's file, write count and recorded screens apart from the
  // real run's.
  BoardFixture real;
  RunMixedUsers(real, false);
  EXPECT_NE(real.Users(), MixedUsers().Bytes());
  // Two host writes go with the two records counted as fixed below; the dry run reaches the same
  // count with no write.
  EXPECT_EQ(real.dos.fs.Count(HostCall::kWrite), 2);
  EXPECT_EQ(real.state().AccessMode, 2);

  EXPECT_EQ(dry.state().RecordsRead, 3);
  EXPECT_EQ(dry.state().RecordsFixed, real.state().RecordsFixed);
  // Without this number the comparison above would also pass if both runs had fixed nothing.
  EXPECT_EQ(dry.state().RecordsFixed, 2);

  // Screen by screen the same, but for the closing message.
  const auto& dry_screens = dry.screen().recorder.presented;
  const auto& real_screens = real.screen().recorder.presented;
  // The loop indexes both lists by the size of the dry one, so the test must stop here if they
  // differ.
  ASSERT_EQ(dry_screens.size(), real_screens.size());
  for (std::size_t i = 0; i < dry_screens.size(); ++i) {
    EXPECT_EQ(dry_screens[i].reason, real_screens[i].reason) << i;
    for (int row = 1; row <= 25; ++row) {
      // Row 23 holds the closing message, the one row allowed to differ; it is checked by itself
      // below.
      if (row == 23) continue;
      EXPECT_EQ(BoardFixture::RowOf(dry_screens[i].cells, row),
                BoardFixture::RowOf(real_screens[i].cells, row))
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
