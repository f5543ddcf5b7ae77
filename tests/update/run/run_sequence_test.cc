#include "update/run/run_sequence.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "errors/run_end.h"
#include "platform/console/stop_signal.h"
#include "platform/host.h"
#include "record/split_plan.h"
#include "state/text.h"
#include "support/board_fixture.h"
#include "support/user_file_builder.h"
#include "update/report/run_summary.h"
#include "update/user_file/undo_backup.h"

namespace zonefix {
namespace {

using platform::PresentReason;
using testing::BoardFixture;
using testing::HostCall;
using testing::UserFileBuilder;

constexpr char kBoxSeparatorLeft = '\xCC';

// Four records: the first and the fourth move, the second stays, the third is passed over.
UserFileBuilder FourUsers() {
  UserFileBuilder users(128);
  users.Add({.name = "ANN LEE", .city = "Riverside", .voice = "714-242-1234"})
      .Add({.name = "BOB ROSS", .city = "Los Angeles", .voice = "213-555-0100"})
      .Add({.leading = 1, .name = "GONE", .voice = "714-242-0000"})
      .Add({.name = "J\x81RGEN M\x94LLER",
            .city = "Ontario",
            .voice = "714-241-1234",
            .data = "714-989-0000"});
  return users;
}

// FourUsers() as the update leaves it.
std::string FourUsersUpdated() {
  const UserFileBuilder users = FourUsers();
  std::string bytes = users.Bytes();
  bytes.replace(users.Offset(1, 78), 14, PadOrCut("909-242-1234", 14));
  bytes.replace(users.Offset(1, 94), 14, Blanks(14));
  bytes.replace(users.Offset(4, 78), 14, PadOrCut("714-241-1234", 14));
  bytes.replace(users.Offset(4, 94), 14, PadOrCut("909-989-0000", 14));
  return bytes;
}

std::string Row(const platform::CellGrid& cells, int row) {
  return BoardFixture::RowOf(cells, row);
}

// The row's text between the frame's sides, blanks at both ends removed.
std::string Inside(const platform::CellGrid& cells, int row) {
  std::string text = Row(cells, row).substr(1);
  if (!text.empty() && text.back() == '\xBA') text.pop_back();
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Every way of ending leaves the cursor at the start of row 24 in plain colours.
void ExpectParked(BoardFixture& board) {
  EXPECT_EQ(board.screen().CursorRow(), 24);
  EXPECT_EQ(board.screen().CursorColumn(), 1);
  EXPECT_EQ(board.screen().CurrentAttribute(), 0x07);
  ASSERT_FALSE(board.screen().recorder.presented.empty());
  EXPECT_EQ(board.screen().recorder.presented.back().reason, PresentReason::kEnd);
}

TEST(RunZonefixTest, NormalEndUpdatesTheBoard) {
  BoardFixture board;
  board.WriteBoard(FourUsers().Bytes());
  board.console.keyboard.Type('y');
  EXPECT_EQ(board.Run(), 0);
  EXPECT_EQ(testing::FirstDifference(board.Users(), FourUsersUpdated()), "");

  const platform::CellGrid prompt = board.LastPresented(PresentReason::kBeforeKey);
  EXPECT_EQ(Inside(prompt, 2), std::string("zonefix ") + ZONEFIX_VERSION);
  EXPECT_FALSE(Inside(prompt, 3).empty());
  EXPECT_FALSE(Inside(prompt, 4).empty());
  EXPECT_EQ(Row(prompt, 5)[0], kBoxSeparatorLeft);
  EXPECT_EQ(Inside(prompt, 7), "Telephone Area Code Updater: 714 = 714/909");
  EXPECT_EQ(Inside(prompt, 9), "Updating user record data from: SUNSET BBS");
  EXPECT_EQ(Inside(prompt, 11), "Original Area Code: 714");
  EXPECT_EQ(Inside(prompt, 13), "Creating Area Code: 909");
  EXPECT_EQ(Row(prompt, 15).substr(19, 21), "OK to proceed [Y/n]: ");

  // The closing pause shows the last user as read and both counters.
  const platform::CellGrid closing = board.LastPresented(PresentReason::kBeforePause);
  EXPECT_EQ(Row(closing, 11).substr(19, 15), "  User's Name: ");
  EXPECT_EQ(Row(closing, 11).substr(34, 35), PadOrCut("J\x81RGEN M\x94LLER", 35));
  EXPECT_EQ(Row(closing, 15).substr(34, 14), "714-241-1234  ");
  EXPECT_EQ(Row(closing, 17).substr(34, 14), "714-989-0000  ");
  EXPECT_EQ(Inside(closing, 19), "Records  Read: 3");
  EXPECT_EQ(Inside(closing, 21), "Records Fixed: 2");
  EXPECT_EQ(Inside(closing, 23), "Telephone Area Codes Updated");

  // The screen is cleared at the normal end.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(board.screen().TrimmedRow(row), "") << row;
  ExpectParked(board);
  EXPECT_EQ(board.state().FileHandle, 0);
}

// `text` with every "714" made `old_code` and every "909" made `new_code`.
std::string WithCodes(std::string text, const std::string& old_code, const std::string& new_code) {
  for (const auto& [from, to] : {std::pair{std::string("714"), old_code}, {"909", new_code}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 3)) {
      text.replace(at, 3, to);
    }
  }
  return text;
}

// `cells` with the codes swapped as WithCodes does, attributes kept.
platform::CellGrid WithCodes(platform::CellGrid cells, const std::string& old_code,
                             const std::string& new_code) {
  for (auto& row : cells) {
    std::string text;
    for (const platform::Cell& cell : row) text.push_back(static_cast<char>(cell.character));
    text = WithCodes(text, old_code, new_code);
    for (std::size_t i = 0; i < row.size(); ++i) row[i].character = static_cast<uint8_t>(text[i]);
  }
  return cells;
}

// A plan of the built-in exchanges under other codes gives the very run of the built-in
// split with the codes swapped: every screen shown, cell by cell and colour by colour, and
// every byte of the file.
TEST(RunZonefixTest, PlanCodesStandWhereTheBuiltInCodesStood) {
  BoardFixture built_in;
  built_in.WriteBoard(FourUsers().Bytes());
  built_in.console.keyboard.Type('Y');
  ASSERT_EQ(built_in.Run(), 0);

  SplitPlan plan = BuiltInPlan();
  plan.old_area_code = "555";
  plan.new_area_code = "556";
  BoardFixture planned;
  planned.run.plan = plan;
  planned.WriteBoard(WithCodes(FourUsers().Bytes(), "555", "556"));
  planned.console.keyboard.Type('Y');
  ASSERT_EQ(planned.Run(), 0);

  EXPECT_EQ(testing::FirstDifference(planned.Users(), WithCodes(FourUsersUpdated(), "555", "556")),
            "");
  const auto& expected = built_in.screen().recorder.presented;
  const auto& shown = planned.screen().recorder.presented;
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].reason, expected[i].reason) << i;
    EXPECT_TRUE(shown[i].cells == WithCodes(expected[i].cells, "555", "556")) << "screen " << i;
  }
  const platform::CellGrid prompt = planned.LastPresented(PresentReason::kBeforeKey);
  EXPECT_EQ(Inside(prompt, 4), "Area code 555 becomes 556 for 210 exchanges");
  EXPECT_EQ(Inside(prompt, 7), "Telephone Area Code Updater: 555 = 555/556");
  EXPECT_EQ(Inside(prompt, 11), "Original Area Code: 555");
  EXPECT_EQ(Inside(prompt, 13), "Creating Area Code: 556");
}

// A small plan moves its own exchanges only and counts them in the title.
TEST(RunZonefixTest, SmallPlanMovesItsExchangesOnly) {
  SplitPlan plan{"555", "556", {}};
  for (const int e : {201, 202, 310, 311, 312, 313}) plan.moved.set(e);
  UserFileBuilder users(128);
  users.Add({.name = "ANN LEE", .voice = "555-201-1234", .data = "714-242-1234"})
      .Add({.name = "BOB ROSS", .voice = "555-242-1234", .data = "556-201-0000"})
      .Add({.name = "CAT DIAZ", .voice = "555-200-1234", .data = "5550313000"});
  std::string expected = users.Bytes();
  expected.replace(users.Offset(1, 78), 14, PadOrCut("556-201-1234", 14));
  expected.replace(users.Offset(1, 94), 14, PadOrCut("714-242-1234", 14));
  expected.replace(users.Offset(3, 78), 14, PadOrCut("555-200-1234", 14));
  expected.replace(users.Offset(3, 94), 14, PadOrCut("5560313000", 14));

  BoardFixture board;
  board.run.plan = plan;
  board.WriteBoard(users.Bytes());
  board.console.keyboard.Type('Y');
  EXPECT_EQ(board.Run(), 0);
  EXPECT_EQ(testing::FirstDifference(board.Users(), expected), "");
  EXPECT_EQ(Inside(board.LastPresented(PresentReason::kBeforeKey), 4),
            "Area code 555 becomes 556 for 6 exchanges");
  const platform::CellGrid closing = board.LastPresented(PresentReason::kBeforePause);
  EXPECT_EQ(Inside(closing, 19), "Records  Read: 3");
  EXPECT_EQ(Inside(closing, 21), "Records Fixed: 2");
}

TEST(RunZonefixTest, AnswersAtThePrompt) {
  struct Case {
    std::string keys;
    int status;
    bool updated;
  };
  const Case cases[] = {
      {"Y", 0, true},  {"y", 0, true},  {"\r", 0, true},    {"x7Y", 0, true},
      {"N", 1, false}, {"n", 1, false}, {"\x1b", 1, false},  // Escape gets out
      {"", 1, false},                                        // end of the input
  };
  for (const Case& c : cases) {
    BoardFixture board;
    board.WriteBoard(FourUsers().Bytes());
    board.console.keyboard.TypeText(c.keys.c_str());
    EXPECT_EQ(board.Run(), c.status) << c.keys;
    EXPECT_EQ(testing::FirstDifference(board.Users(),
                                       c.updated ? FourUsersUpdated() : FourUsers().Bytes()),
              "")
        << c.keys;
    if (!c.updated) {
      EXPECT_EQ(Inside(board.screen().Cells(), 18), "CANCELLED AT OPERATOR'S REQUEST") << c.keys;
      EXPECT_EQ(Inside(board.LastPresented(PresentReason::kBeforePause), 18),
                "CANCELLED AT OPERATOR'S REQUEST");
      ExpectParked(board);
    }
  }
}

// The prompt names the user file's host path and records; for a copy of a board whose
// RODEDEZU.DAT still names the live board's data directory, it warns, and Enter answers N.
TEST(RunZonefixTest, ThePromptNamesTheFileToBeRewrittenAndWarnsOfAnotherBoards) {
  const struct {
    const char* board;  // the directory zonefix runs in, holding a RODEDEZU.DAT
    const char* keys;
    int status;
  } cases[] = {
      {"WC30", "\r", 0},
      {"TEST", "\r", 1},
      {"TEST", "Y", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.board) + " " + c.keys);
    BoardFixture board;
    board.WriteBoard(FourUsers().Bytes());
    board.dos.temp.WriteFile("TEST/RODEDEZU.DAT",
                             board.dos.temp.ReadFile(BoardFixture::kConfigFile));
    board.dos.Boot(c.board);
    board.console.keyboard.TypeText(c.keys);
    EXPECT_EQ(board.Run(), c.status);
    const platform::CellGrid prompt = board.LastPresented(PresentReason::kBeforeKey);
    const std::string live = board.dos.temp.Path(BoardFixture::kUserFile);
    EXPECT_EQ(Inside(prompt, 15), "OK to proceed [Y/n]:");
    EXPECT_EQ(Inside(prompt, 17), "User file: " + live + ", 4 records");
    const bool copy = std::string(c.board) == "TEST";
    EXPECT_EQ(Inside(prompt, 19),
              copy ? "WARNING: ALLUSERS.DAT is outside the board -- Enter answers N" : "");
    EXPECT_EQ(testing::FirstDifference(board.Users(),
                                       c.status == 0 ? FourUsersUpdated() : FourUsers().Bytes()),
              "");
    if (c.status == 1) {
      EXPECT_EQ(Inside(board.screen().Cells(), 18), "CANCELLED AT OPERATOR'S REQUEST");
    }
  }
}

// A user file on a drive that is not mapped names the drive in the summary.
TEST(RunZonefixTest, AMissingFileNamesWhereItWasLookedFor) {
  BoardFixture board;
  board.WriteConfig(testing::ConfigBytes("SUNSET BBS", "D:\\BBS\\DATA\\"));
  EXPECT_EQ(board.Run(), 1);
  EXPECT_EQ(RunSummaryLines(board.state(), board.run.plan.rule).front(),
            "D:\\BBS\\DATA\\ALLUSERS.DAT not found: drive D is not mapped (ZONEFIX_DRIVE_D is "
            "unset); nothing written");
  // A directory that is not there ends the part of the host path that was found.
  BoardFixture missing;
  missing.WriteConfig(testing::ConfigBytes("SUNSET BBS", "C:\\WC30\\WC30\\DATA\\"));
  EXPECT_EQ(missing.Run(), 1);
  EXPECT_EQ(missing.state().LookedAt,
            " at " + missing.dos.temp.Path("WC30/WC30/DATA/ALLUSERS.DAT"));
}

TEST(RunZonefixTest, MissingBoardFilesEndWithNothingDone) {
  {
    BoardFixture board;  // no RODEDEZU.DAT anywhere, no PATH
    board.dos.temp.WriteFile(BoardFixture::kUserFile, FourUsers().Bytes());
    board.console.keyboard.Type('Y');
    EXPECT_EQ(board.Run(), 1);
    EXPECT_EQ(Inside(board.screen().Cells(), 13), "Unable to locate RODEDEZU.DAT -- nothing done.");
    EXPECT_EQ(Inside(board.screen().Cells(), 7), "");  // rows 6 to 23 were cleared
    EXPECT_TRUE(board.console.keyboard.consumed.empty());
    EXPECT_EQ(testing::FirstDifference(board.Users(), FourUsers().Bytes()), "");
    ExpectParked(board);
  }
  {
    BoardFixture board;
    board.WriteConfig();
    board.console.keyboard.Type('Y');
    EXPECT_EQ(board.Run(), 1);
    EXPECT_EQ(Inside(board.screen().Cells(), 12), "UNABLE TO LOCATE C:\\WC30\\DATA\\ALLUSERS.DAT");
    EXPECT_TRUE(board.console.keyboard.consumed.empty());
    for (const auto& shown : board.screen().recorder.presented) {
      EXPECT_NE(shown.reason, PresentReason::kBeforePause);  // no pause on this road
    }
    ExpectParked(board);
  }
}

TEST(RunZonefixTest, HeaderOnlyFileKeepsTheCountersAtZero) {
  BoardFixture board;
  board.WriteBoard(UserFileBuilder(128).Bytes());
  board.console.keyboard.Type('Y');
  EXPECT_EQ(board.Run(), 0);
  const platform::CellGrid closing = board.LastPresented(PresentReason::kBeforePause);
  EXPECT_EQ(Inside(closing, 11), "User's Name:");
  EXPECT_EQ(Inside(closing, 19), "Records  Read: 0");
  EXPECT_EQ(Inside(closing, 21), "Records Fixed: 0");
  EXPECT_EQ(Inside(closing, 23), "Telephone Area Codes Updated");
  EXPECT_EQ(testing::FirstDifference(board.Users(), UserFileBuilder(128).Bytes()), "");
}

// Every user file the run cannot take is refused before a record is read, with its line on
// the screen and nothing written: what its header says, and on a POSIX host's disk a device,
// a pipe or a file of 4 GiB.
TEST(RunZonefixTest, UnusableUserFilesAreRefused) {
  struct Case {
    const char* what;
    testing::Storage storage;
    // Puts ALLUSERS.DAT in place; gives its bytes, or nothing where it cannot be read back.
    std::function<std::optional<std::string>(BoardFixture&)> arrange;
    std::string message;
    // Host reads of the run: RODEDEZU.DAT, and where the file is read, its header for the
    // prompt's record count and at the open.
    int reads;
  };
  // A file of records of `length` bytes, one user and then `trailing` bytes.
  const auto file = [](uint16_t length, std::size_t trailing = 0) {
    return [=](BoardFixture& board) -> std::optional<std::string> {
      UserFileBuilder users(length);
      if (length >= 107) users.Add({.name = "ANN LEE", .voice = "714-242-1234"});
      users.Trailing(trailing);
      board.dos.temp.WriteFile(BoardFixture::kUserFile, users.Bytes());
      return users.Bytes();
    };
  };
  const std::string done = " -- nothing done.";
  const Case cases[] = {
      {"no record length", testing::Storage::kMemory, file(0),
       "ALLUSERS.DAT header gives no record length" + done, 3},
      {"too short", testing::Storage::kMemory, file(106),
       "ALLUSERS.DAT records of 106 bytes are too short" + done, 3},
      {"too long", testing::Storage::kMemory, file(32768),
       "ALLUSERS.DAT records of 32768 bytes are too long" + done, 3},
      {"longest length", testing::Storage::kMemory, file(65535),
       "ALLUSERS.DAT records of 65535 bytes are too long" + done, 3},
      // Header and 65,535 records: record number 65,536 would wrap round to the header.
      {"too many", testing::Storage::kMemory, file(107, 107u * 65535),
       "ALLUSERS.DAT holds more than 65535 records" + done, 3},
#ifndef _WIN32
      {"FIFO", testing::Storage::kDisk,
       [](BoardFixture& board) -> std::optional<std::string> {
         EXPECT_EQ(::mkfifo(board.dos.temp.Path(BoardFixture::kUserFile).c_str(), 0600), 0);
         return std::nullopt;
       },
       "ALLUSERS.DAT is not a disk file" + done, 1},
      {"character device", testing::Storage::kDisk,
       [](BoardFixture& board) -> std::optional<std::string> {
         std::filesystem::create_symlink("/dev/zero", board.dos.temp.Path(BoardFixture::kUserFile));
         return std::nullopt;
       },
       "ALLUSERS.DAT is not a disk file" + done, 1},
      {"4 GiB", testing::Storage::kDisk,
       [&](BoardFixture& board) -> std::optional<std::string> {
         file(128)(board);
         std::filesystem::resize_file(board.dos.temp.Path(BoardFixture::kUserFile),
                                      uint64_t{1} << 32);
         return std::nullopt;
       },
       "ALLUSERS.DAT holds more than 65535 records" + done, 1},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoardFixture board(c.storage);
    board.WriteConfig();
    const std::optional<std::string> bytes = c.arrange(board);
    board.console.keyboard.Type('Y');
    board.dos.fs.ClearCalls();
    EXPECT_EQ(board.Run(), kExitNothingDone);
    EXPECT_EQ(Inside(board.screen().Cells(), 13), c.message);
    EXPECT_EQ(board.state().RecordsRead, 0);
    EXPECT_EQ(board.dos.fs.Count(HostCall::kRead), c.reads);
    EXPECT_EQ(board.dos.fs.Count(HostCall::kWrite), 0);
    if (bytes) {
      EXPECT_EQ(testing::FirstDifference(board.Users(), *bytes), "");
    }
    ExpectParked(board);
  }
}

TEST(RunZonefixTest, LargestUsableFilesRunToTheirEnd) {
  struct Case {
    uint16_t record_length;
    std::size_t passed_over;        // records after the one live record
    uint16_t ending_record_number;  // the record whose read came back short
  };
  const Case cases[] = {
      {107, 65533, 65535},  // header and 65,534 records: record 65,535 reads nothing
      {107, 65534, 65535},  // header and 65,535 records: the loop ends without wrapping
      {32767, 0, 2},
  };
  for (const Case& c : cases) {
    UserFileBuilder users(c.record_length);
    users.Add({.name = "ANN LEE", .voice = "714-242-1234"})
        .Trailing(c.record_length * c.passed_over);
    BoardFixture board;
    board.WriteBoard(users.Bytes());
    board.console.keyboard.Type('Y');
    EXPECT_EQ(board.Run(), 0) << c.record_length;
    EXPECT_EQ(board.state().RecordsFixed, 1);
    EXPECT_EQ(board.state().RecordNumber, c.ending_record_number);
  }
}

TEST(RunZonefixTest, FailingServiceIsReportedAndEndsTheRun) {
  BoardFixture board;
  board.WriteBoard(FourUsers().Bytes());
  board.console.keyboard.Type('Y');
  // Reads: the configuration, the header for the prompt and for the walk, record 1, record 2.
  board.dos.fs.FailCall(HostCall::kRead, platform::HostError::kAccessDenied, 5);
  EXPECT_EQ(board.Run(), 4);
  EXPECT_EQ(Inside(board.screen().Cells(), 22), "ECode error: 261, Element: 0");
  // Record 1 stays rewritten; the rest is untouched.
  const UserFileBuilder users = FourUsers();
  std::string expected = users.Bytes();
  expected.replace(users.Offset(1, 78), 30, FourUsersUpdated().substr(users.Offset(1, 78), 30));
  EXPECT_EQ(testing::FirstDifference(board.Users(), expected), "");
  // The configuration, the user file after the prompt's count, then Shutdown's.
  EXPECT_EQ(board.dos.fs.Count(HostCall::kClose), 3);
  ExpectParked(board);
}

TEST(RunZonefixTest, ShortWriteIsADiskFullError) {
  BoardFixture board;
  board.WriteBoard(FourUsers().Bytes());
  board.console.keyboard.Type('Y');
  board.dos.fs.FailCall(HostCall::kWrite, platform::HostError::kNoSpace, 1,
                        4);  // 4 of 128 bytes reach the disk
  EXPECT_EQ(board.Run(), 4);
  EXPECT_EQ(Inside(board.screen().Cells(), 22), "ECode error: 295, Element: 0");
  EXPECT_EQ(board.state().RecordsFixed, 0);
  EXPECT_EQ(Inside(board.screen().Cells(), 19), "Records  Read: 1");
  // The cut write, then the record as read put back over it; nothing after that.
  EXPECT_EQ(board.dos.fs.Count(HostCall::kWrite), 2);
  EXPECT_EQ(testing::FirstDifference(board.Users(), FourUsers().Bytes()), "");
}

// A keyboard that faults when asked for a key.
class FaultingKeyboard : public testing::FakeKeyboard {
 public:
  using FakeKeyboard::FakeKeyboard;
  std::optional<platform::KeyStroke> ReadKey() override {
    throw std::out_of_range("keyboard buffer");
  }
};

TEST(RunZonefixTest, FaultIsTrappedAndReported) {
  BoardFixture board;
  board.WriteBoard(FourUsers().Bytes());
  FaultingKeyboard keyboard(board.console.clock);
  board.state().host->keyboard = &keyboard;
  EXPECT_EQ(board.Run(), 3);
  EXPECT_EQ(Inside(board.screen().Cells(), 21), "++ TRACEBACK: 9");
  EXPECT_EQ(board.console.tone.played.size(), 2u);
  EXPECT_EQ(testing::FirstDifference(board.Users(), FourUsers().Bytes()), "");
  ExpectParked(board);
}

TEST(RunZonefixTest, StopSignalAtThePromptWritesNothing) {
  BoardFixture board;
  board.WriteBoard(FourUsers().Bytes());
  board.console.keyboard.Type('Y');
  board.console.stop.pending = 2;
  EXPECT_EQ(board.Run(), 128 + 2);
  EXPECT_EQ(testing::FirstDifference(board.Users(), FourUsers().Bytes()), "");
  ExpectParked(board);
}

// The undo's prompt screen says that it puts the phones back, and names the backup.
TEST(RunZonefixTest, TheUndosPromptScreenSaysItPutsPhonesBackFromTheBackup) {
  BoardFixture board;
  board.WriteBoard(FourUsersUpdated());
  board.dos.temp.WriteFile("ALLUSERS.DAT.20270105-011200.bak", FourUsers().Bytes());
  std::string problem;
  board.state().options.undo_path = board.dos.temp.Path("ALLUSERS.DAT.20270105-011200.bak");
  board.run.undo = UndoBackup::Open(board.dos.fs, board.state().options.undo_path, problem);
  ASSERT_NE(board.run.undo, nullptr) << problem;
  board.console.keyboard.Type('n');
  EXPECT_EQ(board.Run(), 1);
  const platform::CellGrid prompt = board.LastPresented(PresentReason::kBeforeKey);
  EXPECT_EQ(Inside(prompt, 3), "Puts bulletin-board users' phone numbers back from a backup");
  EXPECT_EQ(Inside(prompt, 4), "Area code 909 goes back to 714 where the backup has it");
  EXPECT_EQ(Inside(prompt, 7), "Telephone Area Code Undo: 909 back to 714");
  const std::string path = board.state().options.undo_path;
  const std::string named = Inside(prompt, 9);
  EXPECT_EQ(named, "Putting phones back from: " +
                       (path.size() <= 51 ? path : "ALLUSERS.DAT.20270105-011200.bak"));
  EXPECT_EQ(Inside(prompt, 11), "Original Area Code: 909");
  EXPECT_EQ(Inside(prompt, 13), "Creating Area Code: 714");
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Row(prompt, row).find("Updat"), std::string::npos) << "row " << row;
    EXPECT_EQ(Row(prompt, row).find("becomes"), std::string::npos) << "row " << row;
  }
}

}  // namespace
}  // namespace zonefix
