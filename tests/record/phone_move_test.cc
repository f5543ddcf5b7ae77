#include "record/phone_move.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "record/split_plan.h"
#include "state/padded_text.h"

namespace zonefix {
namespace {

// The phone `text` as a whole record stores it: its length byte, then a 14-byte area of
// `text` and 'x' after it, so that a rule reading past the text shows.
std::vector<uint8_t> Stored(const std::string& text, int length) {
  std::vector<uint8_t> field(1 + kPhoneWidth + 2, 'x');
  field[0] = static_cast<uint8_t>(length);
  std::copy(text.begin(), text.end(), field.begin() + 1);
  return field;
}

TEST(PhoneMoveTest, MovesExactlyTheOldCodeWithAMovedExchange) {
  const PhoneMove move = MoveOf(BuiltInPlan());
  const struct {
    std::string phone;
    bool moves;
    int16_t exchange;  // the exchange read; -2 when none is
  } cases[] = {
      {"714-242-1234", true, 242},
      {"714-989-0000", true, 989},
      {"714-241-1234", false, 241},
      {"714-248-1234", false, 248},
      {"7142421234", true, 421},
      {"714-ABC-1234", false, -1},
      {"714-24", false, -1},
      {"714", false, -1},
      {"909-242-1234", false, -2},
      {"(714)242-1234", false, -2},
      {"", false, -2},
  };
  for (const auto& c : cases) {
    PaddedText<kPhoneWidth> shown;
    shown.Set(c.phone);
    const PhoneVerdict on_screen = move.JudgeShown(shown.data());
    EXPECT_EQ(on_screen.moves, c.moves) << c.phone;
    EXPECT_EQ(on_screen.read ? on_screen.exchange : -2, c.exchange) << c.phone;
    // The same phone as a record stores it gets the same verdict.
    const std::vector<uint8_t> stored = Stored(c.phone, static_cast<int>(c.phone.size()));
    const PhoneVerdict in_record = move.JudgeStored(stored.data());
    EXPECT_EQ(in_record.moves, c.moves) << c.phone;
    EXPECT_EQ(in_record.read ? in_record.exchange : -2, c.exchange) << c.phone;
  }
}

TEST(PhoneMoveTest, StoredPhoneTooLongIsNeverRead) {
  const PhoneMove move = MoveOf(BuiltInPlan());
  const std::vector<uint8_t> stored = Stored("714-242-123456", kPhoneWidth + 1);
  EXPECT_FALSE(move.JudgeStored(stored.data()).moves);
  EXPECT_FALSE(move.JudgeStored(stored.data()).read);
}

TEST(PhoneMoveTest, PutsAsMuchOfTheNewCodeAsItHas) {
  std::array<int16_t, kExchangeSlots> moved{};
  moved[242] = TRUE;
  const struct {
    std::string old_code, new_code, phone, after;
    bool moves;
  } cases[] = {
      {"714", "909", "714-242-1234", "909-242-1234", true},
      {"714", "95", "714-242-1234", "954-242-1234", true},
      {"71", "909", "71 -242-1234", "71 -242-1234", false},  // no phone starts with a short code
  };
  for (const auto& c : cases) {
    const PhoneMove move(c.old_code, c.new_code, moved);
    PaddedText<kPhoneWidth> phone;
    phone.Set(c.phone);
    const bool moves = move.JudgeShown(phone.data()).moves;
    EXPECT_EQ(moves, c.moves) << c.old_code << " " << c.new_code;
    if (moves) move.PutNew(phone.data());
    PaddedText<kPhoneWidth> after;
    after.Set(c.after);
    EXPECT_EQ(phone.view(), after.view()) << c.new_code;
  }
}

}  // namespace
}  // namespace zonefix
