#include "update/run/config_lookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/board_fixture.h"
#include "support/user_file_builder.h"

namespace zonefix {
namespace {

using testing::BoardFixture;
using testing::ConfigBytes;
using testing::HostCall;

constexpr const char* kDefaultPath = "C:\\WC30\\DATA\\ALLUSERS.DAT";

TEST(LocateConfigFileTest, CurrentDirectoryComesFirst) {
  BoardFixture board;
  board.WriteConfig();
  board.dos.temp.WriteFile("OTHER/RODEDEZU.DAT", ConfigBytes("OTHER", ""));
  board.dos.env.Set("PATH", "C:\\OTHER");
  EXPECT_TRUE(LocateConfigFile(board.state(), board.dos.machine()));
  EXPECT_EQ(board.state().ConfigFilePath, "RODEDEZU.DAT");
}

TEST(LocateConfigFileTest, SearchesThePathFromTheRoot) {
  struct Case {
    std::optional<std::string> path;  // PATH; unset when empty
    bool found;
    std::string config_file_path;  // when found
  };
  const Case cases[] = {
      {"C:\\DOS;c:\\wc30", true, "C:\\WC30\\RODEDEZU.DAT"},
      {"WC30", true, "C:\\WC30\\RODEDEZU.DAT"},  // an entry without a drive: the current one
      {"C:\\WC30\\", true, "C:\\WC30\\\\RODEDEZU.DAT"},     // doubled separator, still found
      {"/usr/bin:/wc30", true, "C:\\/WC30\\RODEDEZU.DAT"},  // the host's form of PATH
      {"c:/wc30", true, "C:/WC30\\RODEDEZU.DAT"},           // a drive with the host's separator
      {"C:\\DOS;C:\\BBS", false, ""},
      {"", false, ""},
      {std::nullopt, false, ""},
  };
  // The same from C:\HOME: an entry without a drive still counts from the root, so the
  // search and the path assembled from its result agree.
  for (const char* working : {"", "HOME"}) {
    for (const Case& c : cases) {
      BoardFixture board;
      board.WriteConfig();
      board.dos.temp.MakeDirectory("DOS");
      board.dos.temp.MakeDirectory("HOME/WC30");
      if (c.path) board.dos.env.Set("PATH", *c.path);
      board.dos.Boot(working);  // the board in C:\WC30
      const std::string label = std::string(working) + ": " + c.path.value_or("(unset)");
      EXPECT_EQ(LocateConfigFile(board.state(), board.dos.machine()), c.found) << label;
      if (c.found) {
        EXPECT_EQ(board.state().ConfigFilePath, c.config_file_path) << label;
      }
    }
  }
}

// A data directory of the longest length the configuration holds, 60 characters.
const std::string kLongestDirectory =
    "D:\\BOARDS\\SUNSET\\MEMBERS\\ARCHIVE\\NINETEEN-NINETY-FIVES\\DATA\\";

TEST(ReadBoardConfigTest, SystemNameAndDataDirectory) {
  ASSERT_EQ(kLongestDirectory.size(), 60u);
  struct Case {
    std::string config;
    std::string row9;  // the message shown, blanks at its ends removed
    std::string user_file_path;
  };
  const std::string data = "C:\\WC30\\DATA\\";
  const std::string from = "Updating user record data from:";
  const Case cases[] = {
      {ConfigBytes("SUNSET BBS", data), from + " SUNSET BBS", kDefaultPath},
      {ConfigBytes("THE 30 CHARACTER SYSTEM NAME!!", "D:\\BBS\\DATA\\"),
       from + " THE 30 CHARACTER SYSTEM NAME!!", "D:\\BBS\\DATA\\ALLUSERS.DAT"},
      // No system name: no message, and the data directory is not read.
      {ConfigBytes("", "D:\\BBS\\DATA\\"), "", kDefaultPath},
      // A name too long is shown empty; the data directory is still read.
      {ConfigBytes("SUNSET BBS", "D:\\BBS\\DATA\\", 31), from, "D:\\BBS\\DATA\\ALLUSERS.DAT"},
      {ConfigBytes("SUNSET BBS", ""), from + " SUNSET BBS", kDefaultPath},
      // A data directory of exactly 60 characters is taken whole, its last one included.
      {ConfigBytes("SUNSET BBS", kLongestDirectory), from + " SUNSET BBS",
       kLongestDirectory + "ALLUSERS.DAT"},
      // A data directory too long: the name in the current directory.
      {ConfigBytes("SUNSET BBS", data, std::nullopt, 61), from + " SUNSET BBS", "ALLUSERS.DAT"},
      // A short file reads as blanks past its end: the length byte at 163 is 32.
      {ConfigBytes("SUNSET BBS", data).substr(0, 100), from + " SUNSET BBS",
       Blanks(32) + "ALLUSERS.DAT"},
  };
  for (const Case& c : cases) {
    BoardFixture board;
    board.WriteConfig(c.config);
    board.state().UserFilePath = kDefaultPath;
    ASSERT_TRUE(LocateConfigFile(board.state(), board.dos.machine()));
    ReadBoardConfig(board.state(), board.dos.machine());
    std::string row9 = board.screen().TrimmedRow(9);
    row9.erase(0, row9.find_first_not_of(' '));
    EXPECT_EQ(row9, c.row9) << c.user_file_path;
    EXPECT_EQ(board.state().UserFilePath, c.user_file_path);
    EXPECT_EQ(board.state().FileHandle, 0);
    EXPECT_EQ(board.dos.fs.Count(HostCall::kClose), 1);
    EXPECT_EQ(board.dos.fs.Count(HostCall::kWrite), 0);
  }
}

TEST(ReadBoardConfigTest, FailedReadIsReported) {
  BoardFixture board;
  board.WriteBoard(testing::UserFileBuilder(128).Bytes());
  board.dos.fs.FailCall(HostCall::kRead, platform::HostError::kAccessDenied);
  EXPECT_EQ(board.Run(), 4);
  EXPECT_NE(board.screen().TrimmedRow(22).find("ECode error: 261, Element: 0"), std::string::npos);
  EXPECT_EQ(board.dos.fs.Count(HostCall::kClose), 1);  // by Shutdown
}

}  // namespace
}  // namespace zonefix
