#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/board_fixture.h"
#include "support/user_file_builder.h"
#include "update/plan/exchange_table.h"
#include "update/record_loop/update_loop.h"

namespace zonefix {
namespace {

using testing::BoardFixture;
using testing::HostCall;
using testing::UserFileBuilder;
using testing::UserRecord;

// Runs the record loop alone over `users` as ALLUSERS.DAT.
void RunLoop(BoardFixture& board, const std::string& users) {
  board.dos.temp.WriteFile(BoardFixture::kUserFile, users);
  BuildExchangeTable(board.state());
  board.state().UserFilePath = "C:\\WC30\\DATA\\ALLUSERS.DAT";
  UpdateAllRecords(board.state(), board.dos.machine(), board.run.plan);
}

std::string ValueShown(BoardFixture& board, int row, std::size_t width) {
  return board.screen().RowText(row, 35, static_cast<int>(34 + width));
}

TEST(RewriteRecordTest, WhichPhoneMovesAndWhichBytesChange) {
  struct Case {
    UserRecord record;
    std::optional<std::string> voice_area;  // the voice text area afterwards; unset: as stored
    std::optional<std::string> data_area;   // the data text area afterwards; unset: as stored
    int read, fixed;
  };
  const std::string blank14 = Blanks(14);
  const Case cases[] = {
      {{.name = "A", .voice = "714-242-1234"}, "909-242-1234  ", blank14, 1, 1},
      // Only the data phone moves; both areas are written, the voice one blank-filled.
      {{.name = "A", .voice = "714-241-1234", .data = "714-989-0000"},
       "714-241-1234  ",
       "909-989-0000  ",
       1,
       1},
      {{.name = "A", .voice = "714-242-1234", .data = "714-989-0000"},
       "909-242-1234  ",
       "909-989-0000  ",
       1,
       1},
      {{.name = "A", .voice = "909-242-1234"}, {}, {}, 1, 0},
      {{.name = "A", .voice = "213-242-1234"}, {}, {}, 1, 0},
      {{.name = "A", .voice = "(714) 242-1234"}, {}, {}, 1, 0},
      {{.name = "A", .voice = "714-248-1234"}, {}, {}, 1, 0},  // 248 lies in a gap
      {{.name = "A", .voice = "714-ABC-1234"}, {}, {}, 1, 0},
      {{.name = "A", .voice = "714-24"}, {}, {}, 1, 0},
      {{.name = "A", .voice = "714"}, {}, {}, 1, 0},
      {{.name = "A", .data = "714-24 -1234"}, {}, {}, 1, 0},
      // Whatever stands at position 4; characters 5 to 7 are the exchange.
      {{.name = "A", .voice = "7142421234"}, "9092421234    ", blank14, 1, 1},
      {{.name = "A", .data = "714 989 0000x1"}, blank14, "909 989 0000x1", 1, 1},
      // Name length 0: not shown, not counted, not changed.
      {{.name = "A", .voice = "714-242-1234", .name_length = 0}, {}, {}, 0, 0},
      // Name length above 25: shown blank, handled like any other.
      {{.name = "A", .voice = "714-242-1234", .name_length = 26}, "909-242-1234  ", blank14, 1, 1},
      // A voice phone whose length byte is above 14 never moves and keeps its stored area.
      {{.name = "A", .voice = "714-242-123456", .data = "714-242-0000", .voice_length = 15},
       {},
       "909-242-0000  ",
       1,
       1},
      {{.leading = -1, .name = "A", .voice = "714-242-1234"}, {}, {}, 0, 0},
      {{.leading = 1, .name = "A", .voice = "714-242-1234"}, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    UserFileBuilder users(120);
    users.Add(c.record);
    std::string expected = users.Bytes();
    if (c.voice_area) expected.replace(users.Offset(1, 78), 14, *c.voice_area);
    if (c.data_area) expected.replace(users.Offset(1, 94), 14, *c.data_area);

    BoardFixture board;
    RunLoop(board, users.Bytes());
    const std::string label = c.record.voice + "/" + c.record.data;
    EXPECT_EQ(testing::FirstDifference(board.Users(), expected), "") << label;
    EXPECT_EQ(board.state().RecordsRead, c.read) << label;
    EXPECT_EQ(board.state().RecordsFixed, c.fixed) << label;
    EXPECT_EQ(board.dos.fs.Count(HostCall::kWrite), c.fixed) << label;  // one write a record
    if (c.read == 1) {
      // The screen shows the phones as read; a length byte above its maximum shows blank.
      const bool name_shown = c.record.name_length.value_or(1) <= 25;
      EXPECT_EQ(ValueShown(board, 11, 35), PadOrCut(name_shown ? c.record.name : "", 35));
      const bool voice_shown = c.record.voice_length.value_or(0) <= 14;
      EXPECT_EQ(ValueShown(board, 15, 14), PadOrCut(voice_shown ? c.record.voice : "", 14));
      EXPECT_EQ(ValueShown(board, 17, 14), PadOrCut(c.record.data, 14)) << label;
      EXPECT_EQ(board.screen().RowText(19, 35, 36), "1 ");
      EXPECT_EQ(board.screen().RowText(21, 35, 36), c.fixed ? "1 " : "  ");
    } else {
      EXPECT_EQ(board.screen().TrimmedRow(11), "") << label;
    }
  }
}

// Each length-prefixed field at its longest (name 25, city 30, phones 14) is taken whole,
// its last character included; one longer is taken as empty, and such a phone never moves.
TEST(UpdateAllRecordsTest, FieldsAtTheirLongestAreTakenWholeAndOneLongerAsEmpty) {
  const std::string name = "ANNABEL LEE-MONTGOMERY JZ";
  const std::string city = "RANCHO SANTA MARGARITA HILLS Q";
  const std::string voice = "714-242-1234x7";
  const std::string data = "714-989-0000x8";
  ASSERT_EQ(name.size(), 25u);
  ASSERT_EQ(city.size(), 30u);
  ASSERT_EQ(voice.size(), 14u);
  struct Case {
    const char* what;
    UserRecord record;
    bool name_shown, city_shown, voice_moves, data_moves;
  };
  const UserRecord longest{.name = name, .city = city, .voice = voice, .data = data};
  UserRecord name_over = longest, city_over = longest, voice_over = longest, data_over = longest;
  name_over.name_length = 26;
  city_over.city_length = 31;
  voice_over.voice_length = 15;
  data_over.data_length = 15;
  const Case cases[] = {
      {"all at their longest", longest, true, true, true, true},
      {"name one longer", name_over, false, true, true, true},
      {"city one longer", city_over, true, false, true, true},
      {"voice one longer", voice_over, true, true, false, true},
      {"data one longer", data_over, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserFileBuilder users(120);
    users.Add(c.record);
    BoardFixture board;
    RunLoop(board, users.Bytes());
    EXPECT_EQ(board.state().RecordsRead, 1);
    EXPECT_EQ(board.state().RecordsFixed, 1);
    EXPECT_EQ(ValueShown(board, 11, 35), PadOrCut(c.name_shown ? name : "", 35));
    EXPECT_EQ(ValueShown(board, 13, 35), PadOrCut(c.city_shown ? city : "", 35));
    EXPECT_EQ(ValueShown(board, 15, 14), c.voice_moves ? voice : Blanks(14));
    EXPECT_EQ(ValueShown(board, 17, 14), c.data_moves ? data : Blanks(14));
    const std::string after = board.Users();
    EXPECT_EQ(after.substr(users.Offset(1, 78), 14),
              c.voice_moves ? "909" + voice.substr(3) : voice);
    EXPECT_EQ(after.substr(users.Offset(1, 94), 14), c.data_moves ? "909" + data.substr(3) : data);
  }
}

TEST(UpdateAllRecordsTest, AreaCodesAreThoseOfTheRunWhateverTheirLength) {
  // The exchange table is the built-in one (242 moves); the codes are set as another split,
  // or a hand-made state, would leave them.
  struct Case {
    std::string old_code, new_code;
    std::string voice;                      // the stored voice phone
    std::optional<std::string> voice_area;  // the voice text area afterwards; unset: as stored
  };
  const Case cases[] = {
      {"312", "872", "312-242-1234", "872-242-1234  "},
      {"312", "872", "714-242-1234", {}},
      {"312", "872", "312-241-1234", {}},              // 241 does not move
      {"312", "8", "312-242-1234", "812-242-1234  "},  // a shorter code replaces its characters
      {"312", "", "312-242-1234", "312-242-1234  "},   // moves, with nothing to put in
      {"312", "8729", "312-242-1234", "872-242-1234  "},
      {"31", "872", "312-242-1234", {}},  // an old code not three long never matches
      {"3124", "872", "3124242-1234", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_code + "/" + c.new_code + " " + c.voice);
    UserFileBuilder users(120);
    users.Add({.name = "A", .voice = c.voice});
    std::string expected = users.Bytes();
    if (c.voice_area) {
      expected.replace(users.Offset(1, 78), 14, *c.voice_area);
      expected.replace(users.Offset(1, 94), 14, Blanks(14));
    }

    BoardFixture board;
    board.dos.temp.WriteFile(BoardFixture::kUserFile, users.Bytes());
    BuildExchangeTable(board.state());
    board.state().OldAreaCode = c.old_code;
    board.state().NewAreaCode = c.new_code;
    board.state().UserFilePath = "C:\\WC30\\DATA\\ALLUSERS.DAT";
    UpdateAllRecords(board.state(), board.dos.machine(), board.run.plan);
    EXPECT_EQ(testing::FirstDifference(board.Users(), expected), "");
    EXPECT_EQ(board.state().RecordsFixed, c.voice_area ? 1 : 0);
    EXPECT_EQ(ValueShown(board, 15, 14), PadOrCut(c.voice, 14));
  }
}

// Phones in other forms: counted and left as the positional rule leaves them, or moved in
// their own form under the any-form rule; a record is written once, and only when a phone
// moves.
TEST(UpdateAllRecordsTest, PhonesInOtherFormsAreCountedAndMovedOnlyUnderTheAnyFormRule) {
  struct Case {
    std::string voice, data;
    bool any_form;
    std::optional<std::string> voice_area;  // the voice text area afterwards; unset: as stored
    std::optional<std::string> data_area;   // the data text area afterwards; unset: as stored
    int fixed, moved, left_alone;           // RecordsFixed, OtherFormsMoved, OtherFormsLeftAlone
  };
  const std::string blank14 = Blanks(14);
  const Case cases[] = {
      {"(714) 242-1234", "", false, {}, {}, 0, 0, 1},
      {"(714) 242-1234", "", true, "(909) 242-1234", blank14, 1, 1, 0},
      {"1-714-242-1234", "714-989-0000", false, "1-714-242-1234", "909-989-0000  ", 1, 0, 1},
      {"1-714-242-1234", "714-989-0000", true, "1-909-242-1234", "909-989-0000  ", 1, 1, 0},
      {"7142441234", "+1 714-2421234", true, "9092441234    ", "+1 909-2421234", 1, 2, 0},
      // Moves by position (242) but as a number (124) it does not.
      {"7141242000", "", false, "9091242000    ", blank14, 1, 1, 0},
      {"7141242000", "", true, {}, {}, 0, 0, 1},
      // Agreed on: as the positional rule has it, and not counted.
      {"7142421234", "(714) 248-1234", true, "9092421234    ", "(714) 248-1234", 1, 0, 0},
      {"(909) 242-1234", "714-242-12345", true, "(909) 242-1234", "909-242-12345 ", 1, 0, 0},
      {"(909) 242-1234", "", true, {}, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voice + "/" + c.data + (c.any_form ? " any form" : ""));
    UserFileBuilder users(120);
    users.Add({.name = "A", .voice = c.voice, .data = c.data});
    std::string expected = users.Bytes();
    if (c.voice_area) expected.replace(users.Offset(1, 78), 14, *c.voice_area);
    if (c.data_area) expected.replace(users.Offset(1, 94), 14, *c.data_area);

    BoardFixture board;
    board.run.plan.rule = c.any_form ? MoveRule::kAnyForm : MoveRule::kPositional;
    RunLoop(board, users.Bytes());
    EXPECT_EQ(testing::FirstDifference(board.Users(), expected), "");
    EXPECT_EQ(board.state().RecordsRead, 1);
    EXPECT_EQ(board.state().RecordsFixed, c.fixed);
    EXPECT_EQ(board.dos.fs.Count(HostCall::kWrite), c.fixed);
    EXPECT_EQ(board.state().OtherFormsMoved, c.moved);
    EXPECT_EQ(board.state().OtherFormsLeftAlone, c.left_alone);
    EXPECT_EQ(board.screen().RowText(21, 35, 36), c.fixed ? "1 " : "  ");
    EXPECT_EQ(ValueShown(board, 15, 14), PadOrCut(c.voice, 14));
  }
}

TEST(UpdateAllRecordsTest, WalksRecordsAtTheirPositionsUntilAShortRead) {
  // Record length 384 (bytes 0x80 0x01): record 2 starts at 768. A passed-over record leaves
  // the screen as it was, and the trailing 100 bytes are not a record.
  UserFileBuilder users(384);
  users.Add({.name = "ANN LEE", .city = "Riverside", .voice = "714-242-1234"})
      .Add({.name = "BOB ROSS", .city = "Corona", .data = "714-272-0001"})
      .Add({.leading = 7, .name = "GONE", .city = "Nowhere", .voice = "714-242-0000"})
      .Trailing(100);
  std::string expected = users.Bytes();
  expected.replace(users.Offset(1, 78), 14, "909-242-1234  ");
  expected.replace(users.Offset(1, 94), 14, Blanks(14));
  expected.replace(users.Offset(2, 78), 14, Blanks(14));
  expected.replace(users.Offset(2, 94), 14, "909-272-0001  ");

  BoardFixture board;
  RunLoop(board, users.Bytes());
  EXPECT_EQ(testing::FirstDifference(board.Users(), expected), "");
  EXPECT_EQ(board.state().RecordsRead, 2);
  EXPECT_EQ(board.state().RecordsFixed, 2);
  EXPECT_EQ(board.state().RecordNumber, 4);
  EXPECT_EQ(ValueShown(board, 11, 35), PadOrCut("BOB ROSS", 35));
  EXPECT_EQ(ValueShown(board, 13, 35), PadOrCut("Corona", 35));
  EXPECT_EQ(board.state().FileHandle, 0);
  EXPECT_EQ(board.dos.fs.Count(HostCall::kClose), 1);
}

}  // namespace
}  // namespace zonefix
