#include "record/undo_rule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "record/split_plan.h"
#include "support/board_fixture.h"
#include "support/user_file_builder.h"
#include "update/plan/exchange_table.h"
#include "update/record_loop/update_loop.h"

namespace zonefix {
namespace {

using testing::BoardFixture;
using testing::FirstDifference;
using testing::UserFileBuilder;
using testing::UserRecord;

constexpr std::size_t kLength = 128;

// The file `users` after the record loop has run over it.
std::string Updated(const std::string& users) {
  BoardFixture board;
  board.dos.temp.WriteFile(BoardFixture::kUserFile, users);
  BuildExchangeTable(board.state());
  board.state().UserFilePath = "C:\\WC30\\DATA\\ALLUSERS.DAT";
  UpdateAllRecords(board.state(), board.dos.machine(), board.run.plan);
  return board.Users();
}

// Record `number` of `file` as bytes; empty when the file ends before it.
std::vector<uint8_t> RecordOf(const std::string& file, std::size_t number) {
  const std::size_t at = number * kLength;
  if (at + kLength > file.size()) return {};
  return {file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + kLength)};
}

// Runs the rule over every record of `current`, writes the records it puts back, and
// returns the verdicts from record 1 on.
std::vector<UndoVerdict> Undo(const std::string& backup, std::string& current) {
  const UndoRule rule(MoveOf(BuiltInPlan()));
  std::vector<UndoVerdict> verdicts;
  for (std::size_t number = 1; (number + 1) * kLength <= current.size(); ++number) {
    const UndoDecision decision = rule.Decide(RecordOf(backup, number), RecordOf(current, number));
    verdicts.push_back(decision.verdict);
    if (decision.verdict == UndoVerdict::kPutBack) {
      EXPECT_EQ(decision.bytes.size(), kLength) << "record " << number;
      current.replace(number * kLength, kLength,
                      std::string(decision.bytes.begin(), decision.bytes.end()));
    } else {
      EXPECT_TRUE(decision.bytes.empty()) << "record " << number;
    }
  }
  return verdicts;
}

// A board whose records cover every way the update treats a record, run through the real
// record loop, then changed by the board in records 4 and 5 and by one user appended.
TEST(UndoRuleTest, PutsBackExactlyTheRecordsTheUpdateLeftAsItWroteThem) {
  UserFileBuilder users(kLength);
  users.Add({.name = "ANN LEE", .voice = "714-242-1234"})
      .Add({.name = "BO RAY", .voice = "714-241-1234", .data = "714-989-0000"})
      .Add({.name = "CY DALE", .voice = "213-555-0100"})
      .Add({.name = "DEE FOX", .voice = "714-243-0001"})
      .Add({.name = "ED GUY", .voice = "714-244-0002", .data = "714-245-0003"})
      .Add({.leading = 7, .name = "FAY HILL", .voice = "714-242-0004"})
      .Add({.name = "GIL IVES", .voice = "714-246-0005", .name_length = 0})
      .Add(
          {.name = "HAL JAY", .voice = "714-242-0006", .data = "714-247-0007", .voice_length = 20});
  const std::string backup = users.Bytes();
  std::string current = Updated(backup);
  ASSERT_NE(current, backup);

  current[users.Offset(4, 6)] = 'd';               // the board renamed user 4
  current.replace(users.Offset(5, 78), 3, "951");  // and gave user 5 a new phone
  // A user added after the update, with a phone of the new area code.
  const std::string appended = current.substr(users.Offset(1, 1), kLength);
  current += appended;
  std::string expected = backup;
  for (const std::size_t changed : {4u, 5u}) {
    expected.replace(changed * kLength, kLength, current.substr(changed * kLength, kLength));
  }
  expected += appended;

  const std::vector<UndoVerdict> first = Undo(backup, current);
  EXPECT_EQ(first, (std::vector<UndoVerdict>{
                       UndoVerdict::kPutBack, UndoVerdict::kPutBack, UndoVerdict::kNotMoved,
                       UndoVerdict::kNameChanged, UndoVerdict::kPhoneEdited, UndoVerdict::kNotMoved,
                       UndoVerdict::kNotMoved, UndoVerdict::kPutBack, UndoVerdict::kBeyondBackup}));
  EXPECT_EQ(FirstDifference(current, expected), "");

  // A second undo writes nothing and says why of each record.
  const std::string once = current;
  const std::vector<UndoVerdict> second = Undo(backup, current);
  EXPECT_EQ(second,
            (std::vector<UndoVerdict>{
                UndoVerdict::kAlreadyUndone, UndoVerdict::kAlreadyUndone, UndoVerdict::kNotMoved,
                UndoVerdict::kNameChanged, UndoVerdict::kPhoneEdited, UndoVerdict::kNotMoved,
                UndoVerdict::kNotMoved, UndoVerdict::kAlreadyUndone, UndoVerdict::kBeyondBackup}));
  EXPECT_EQ(current, once);
}

// A name changed in any one of its stored bytes, from its length byte to the last character
// of a 25-character name, is a changed name: the record keeps the phones it has now.
TEST(UndoRuleTest, ANameChangedInAnyOneByteIsAChangedName) {
  UserFileBuilder users(kLength);
  users.Add({.name = "ANNABEL LEE-MONTGOMERY JZ", .voice = "714-242-1234"});
  const std::string backup = users.Bytes();
  const std::string updated = Updated(backup);
  ASSERT_NE(updated, backup);
  for (const std::size_t offset : {5u, 6u, 18u, 30u}) {  // length byte, first, middle, last
    SCOPED_TRACE(offset);
    std::string current = updated;
    current[users.Offset(1, offset)] ^= 0x20;
    const UndoRule rule(MoveOf(BuiltInPlan()));
    EXPECT_EQ(rule.Decide(RecordOf(backup, 1), RecordOf(current, 1)).verdict,
              UndoVerdict::kNameChanged);
  }
}

// Records shorter than the fields reach: only the bytes inside the record count.
TEST(UndoRuleTest, RecordCutInsideTheDataPhone) {
  const UndoRule rule(MoveOf(BuiltInPlan()));
  std::vector<uint8_t> backup(100, 'x');
  backup[0] = backup[1] = backup[2] = backup[3] = 0;
  backup[4] = 1;
  backup[92] = 7;
  const std::string data = "714-242";
  std::copy(data.begin(), data.end(), backup.begin() + 93);
  std::vector<uint8_t> current = backup;
  current[93] = '9';
  current[94] = '0';
  current[95] = '9';

  const UndoDecision decision = rule.Decide(backup, current);
  ASSERT_EQ(decision.verdict, UndoVerdict::kPutBack) << UndoReason(decision.verdict);
  EXPECT_EQ(decision.bytes, backup);
  // The voice field, too long to be read by the update, changed since.
  current[77] = 'y';
  EXPECT_EQ(rule.Decide(backup, current).verdict, UndoVerdict::kPhoneEdited);
}

// A record of `kLength` bytes whose voice and data phones are `voice` and `data`, their text
// areas filled up with `filler`, and every other byte its own.
std::vector<uint8_t> PhoneRecord(const std::string& voice, const std::string& data, char filler) {
  std::vector<uint8_t> record(kLength);
  for (std::size_t i = 0; i < kLength; ++i) record[i] = static_cast<uint8_t>(0x80 + i % 64);
  record[0] = record[1] = record[2] = record[3] = 0;
  record[4] = 7;
  const std::string name = "ANN LEE";
  std::copy(name.begin(), name.end(), record.begin() + 5);
  for (const auto& [at, phone] : {std::pair{76, voice}, std::pair{92, data}}) {
    record[at] = static_cast<uint8_t>(phone.size());
    for (std::size_t i = 0; i < kPhoneWidth; ++i) {
      record[at + 1 + i] = static_cast<uint8_t>(i < phone.size() ? phone[i] : filler);
    }
  }
  return record;
}

// After a crash of the machine a record may hold some bytes as the update wrote them and some
// as they were. Each case builds the record byte by byte from the backup's (b), the update's
// (u) or neither (x).
TEST(UndoRuleTest, ATornWriteIsMendedOnlyWhereEachByteIsTheBackupsOrTheUpdates) {
  const UndoRule rule(MoveOf(BuiltInPlan()));
  // The backup's text areas hold leftovers after the texts; the update writes blanks there.
  const std::vector<uint8_t> backup = PhoneRecord("714-242-1234", "714-989-0000", '#');
  const std::vector<uint8_t> updated = PhoneRecord("909-242-1234", "909-989-0000", ' ');
  ASSERT_EQ(rule.Decide(backup, updated).verdict, UndoVerdict::kPutBack);
  constexpr std::size_t kVoiceText = 77;  // offset of the voice phone's first character
  constexpr std::size_t kDataText = 93;
  struct Case {
    const char* what;
    std::function<char(std::size_t)> from;  // where the byte at each offset comes from
    UndoVerdict verdict;
  };
  // The first `cut` bytes as the update wrote them, the rest as they were.
  const auto first_written = [](std::size_t cut) {
    return [cut](std::size_t at) { return at < cut ? 'u' : 'b'; };
  };
  const auto with = [](std::function<char(std::size_t)> base, std::size_t odd_one, char how) {
    return [=](std::size_t at) { return at == odd_one ? how : base(at); };
  };
  const Case cases[] = {
      {"nothing of it written", first_written(0), UndoVerdict::kAlreadyUndone},
      {"written up to the voice phone", first_written(kVoiceText), UndoVerdict::kAlreadyUndone},
      {"one byte of the voice phone written", first_written(kVoiceText + 1),
       UndoVerdict::kTornWrite},
      {"the voice area code written", first_written(kVoiceText + 3), UndoVerdict::kTornWrite},
      {"the voice phone written, then its leftovers", first_written(kVoiceText + 12),
       UndoVerdict::kTornWrite},
      {"the voice phone written, not the data", first_written(kDataText), UndoVerdict::kTornWrite},
      {"the data area code in part", first_written(kDataText + 2), UndoVerdict::kTornWrite},
      {"all but the data's last blank", first_written(kDataText + 13), UndoVerdict::kTornWrite},
      {"written whole", first_written(kLength), UndoVerdict::kPutBack},
      {"the end written, not the start",
       [](std::size_t at) { return at >= kDataText + 1 ? 'u' : 'b'; }, UndoVerdict::kTornWrite},
      {"every other byte written", [](std::size_t at) { return at % 2 == 0 ? 'u' : 'b'; },
       UndoVerdict::kTornWrite},
      // A byte that is neither, or any byte outside the phone texts changed: an edit, not a
      // torn write.
      {"a phone byte of neither", with(first_written(kDataText), kDataText + 5, 'x'),
       UndoVerdict::kPhoneEdited},
      {"a leftover of neither", with(first_written(kDataText), kVoiceText + 13, 'x'),
       UndoVerdict::kPhoneEdited},
      {"the city changed", with(first_written(kDataText), 40, 'x'), UndoVerdict::kPhoneEdited},
      {"the voice length byte changed", with(first_written(kDataText), kVoiceText - 1, 'x'),
       UndoVerdict::kPhoneEdited},
      {"the byte between the phones changed", with(first_written(kDataText), kDataText - 2, 'x'),
       UndoVerdict::kPhoneEdited},
      {"the data length byte changed", with(first_written(kDataText), kDataText - 1, 'x'),
       UndoVerdict::kPhoneEdited},
      {"the last byte changed", with(first_written(kDataText), kLength - 1, 'x'),
       UndoVerdict::kPhoneEdited},
      {"the name changed", with(first_written(kDataText), 6, 'x'), UndoVerdict::kNameChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> current(kLength);
    for (std::size_t at = 0; at < kLength; ++at) {
      const char how = c.from(at);
      current[at] = how == 'b'   ? backup[at]
                    : how == 'u' ? updated[at]
                                 : static_cast<uint8_t>(~backup[at]);
    }
    const UndoDecision decision = rule.Decide(backup, current);
    EXPECT_EQ(decision.verdict, c.verdict) << UndoReason(decision.verdict);
    if (PutsBack(c.verdict)) {
      EXPECT_EQ(decision.bytes, backup);
    } else {
      EXPECT_TRUE(decision.bytes.empty());
    }
  }
  EXPECT_STREQ(UndoReason(UndoVerdict::kTornWrite), "mended: torn write");
}

}  // namespace
}  // namespace zonefix
