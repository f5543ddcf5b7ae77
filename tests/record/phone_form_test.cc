/*
 * Checks how a phone written in free form is read as a number and when a change of area code
 * applies to it. ReadNumber finds the area code and the exchange in a text, and FormMove weighs
 * that reading against the one PhoneMove takes from fixed character positions. Judge gives the
 * verdict, FormOutcome puts it into words, and MoveShown carries it out on a padded copy that
 * AfterMove hands back for comparison. MayDiffer works on the stored bytes instead and tells
 * whether the two readings need comparing at all.
 */
#include "record/phone_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "record/split_plan.h"
#include "state/padded_text.h"

namespace zonefix {
namespace {

// The position expected is the index of the area code's first digit: in "1 (714) 242-1234" the 7
// stands at index 3. Codes are compared as integers, so area code 012 is 12. The last text gives
// its length, 13, to keep the NUL after its twelve characters; without it the text would end
// before the NUL and be a good number.
TEST(ReadNumberTest, ReadsTheUsualFormsAndNothingElse) {
  const struct {
    std::string text;
    int area_at;  // -1: not a number
    int area, exchange;
  } cases[] = {
      {"714-242-1234", 0, 714, 242},
      {"714.242.1234", 0, 714, 242},
      {"714/242-1234", 0, 714, 242},
      {"714 242 1234", 0, 714, 242},
      {"7142421234", 0, 714, 242},
      {"714242-1234", 0, 714, 242},
      {"714 - 242 - 1234", 0, 714, 242},
      {"(714) 242-1234", 1, 714, 242},
      {"(714)242-1234", 1, 714, 242},
      {"(714)-242-1234", 1, 714, 242},
      {"1-714-242-1234", 2, 714, 242},
      {"17142421234", 1, 714, 242},
      {"1 (714) 242-1234", 3, 714, 242},
      {"+1 714 242 1234", 3, 714, 242},
      {"+1(714)2421234", 3, 714, 242},
      {"  714-242-1234  ", 2, 714, 242},
      {"012-345-6789", 0, 12, 345},
      // A leading 1 that cannot be the one before the area code is the area code's own.
      {"123-456-7890", 0, 123, 456},
      {"", -1, 0, 0},
      {"1", -1, 0, 0},
      {"714-242-123", -1, 0, 0},
      {"714-242-12345", -1, 0, 0},
      {"714-ABC-1234", -1, 0, 0},
      {"714-242-1234x", -1, 0, 0},
      {"x714-242-1234", -1, 0, 0},
      {"714_242_1234", -1, 0, 0},
      {"(714 242-1234", -1, 0, 0},
      {"714) 242-1234", -1, 0, 0},
      {"( 714) 242-1234", -1, 0, 0},
      {"+714-242-1234", -1, 0, 0},
      {"2-714-242-1234", -1, 0, 0},
      {"1+714-242-1234", -1, 0, 0},
      {"714-242-1234 x5", -1, 0, 0},
      {std::string("714-242-1234\0", 13), -1, 0, 0},
  };
  for (const auto& c : cases) {
    const std::optional<NumberReading> reading = ReadNumber(c.text);
    // A mismatch has to end the test here, since the checks below read through the optional and
    // turn area_at into an unsigned index. Refused texts then skip those checks, so the zeros in
    // their rows are mere filler.
    ASSERT_EQ(reading.has_value(), c.area_at >= 0) << c.text;
    if (!reading) continue;
    EXPECT_EQ(reading->area_at, static_cast<std::size_t>(c.area_at)) << c.text;
    EXPECT_EQ(reading->area, c.area) << c.text;
    EXPECT_EQ(reading->exchange, c.exchange) << c.text;
  }
}

// `phone` as shown, and as FormMove `move` leaves it.
std::string AfterMove(const FormMove& move, const std::string& phone) {
  PaddedText<kPhoneWidth> shown;
  shown.Set(phone);
  // MoveShown judges and changes the text in place, so a phone that is left alone comes back as it
  // went in. Cutting to the length of `phone` drops the padding and relies on a move replacing
  // digits without changing the length.
  move.MoveShown(shown.data());
  return std::string(shown.view().substr(0, phone.size()));
}

// By position, characters 0 to 2 are the area code, character 3 is skipped whatever it is, and
// characters 4 to 6 are the exchange. In "7142441234" that gives 441, while the number's own
// exchange is 244. The form case records how the two readings compare, so it is the same under
// both rules; the rule decides which reading wins. An agreed case has an empty outcome text,
// whether the phone moves or stays.
TEST(FormMoveTest, ListsTheDisagreementsAndMovesThemOnlyUnderTheAnyFormRule) {
  const PhoneMove position = MoveOf(BuiltInPlan());
  const FormMove by_position(position, MoveRule::kPositional);
  const FormMove any_form(position, MoveRule::kAnyForm);
  const struct {
    std::string phone;
    FormCase form_case;
    std::string positional_after, positional_outcome;
    std::string any_form_after, any_form_outcome;
  } cases[] = {
      {"714-242-1234", FormCase::kAgreed, "909-242-1234", "", "909-242-1234", ""},
      {"714-248-1234", FormCase::kAgreed, "714-248-1234", "", "714-248-1234", ""},
      {"(714) 248-1234", FormCase::kAgreed, "(714) 248-1234", "", "(714) 248-1234", ""},
      {"(909) 242-1234", FormCase::kAgreed, "(909) 242-1234", "", "(909) 242-1234", ""},
      // 421 and 242 both move: by position or as a number, it moves the same way.
      {"7142421234", FormCase::kAgreed, "9092421234", "", "9092421234", ""},
      // No number: only the position counts.
      {"714-242-1234 x", FormCase::kAgreed, "909-242-1234 x", "", "909-242-1234 x", ""},
      {"(714) 242-1234", FormCase::kNotInForm, "(714) 242-1234",
       "left alone: not in the 714-NNN-NNNN form", "(909) 242-1234", "moved in its own form"},
      {"(714)242-1234", FormCase::kNotInForm, "(714)242-1234",
       "left alone: not in the 714-NNN-NNNN form", "(909)242-1234", "moved in its own form"},
      {"1-714-242-1234", FormCase::kNotInForm, "1-714-242-1234",
       "left alone: not in the 714-NNN-NNNN form", "1-909-242-1234", "moved in its own form"},
      {"+1 714-2421234", FormCase::kNotInForm, "+1 714-2421234",
       "left alone: not in the 714-NNN-NNNN form", "+1 909-2421234", "moved in its own form"},
      {"714 - 242-1234", FormCase::kNotInForm, "714 - 242-1234",
       "left alone: not in the 714-NNN-NNNN form", "909 - 242-1234", "moved in its own form"},
      // By position 441 (stays); as a number 244 (moves).
      {"7142441234", FormCase::kNotInForm, "7142441234", "left alone: not in the 714-NNN-NNNN form",
       "9092441234", "moved in its own form"},
      // By position 242 (moves); as a number 124 (stays).
      {"7141242000", FormCase::kPositionOnly, "9091242000",
       "moved by position, exchange 242; as a number its exchange is 124", "7141242000",
       "left alone as a number, exchange 124; by position its exchange is 242"},
  };
  for (const auto& c : cases) {
    const FormVerdict positional = by_position.Judge(c.phone);
    const FormVerdict any = any_form.Judge(c.phone);
    EXPECT_EQ(positional.form_case, c.form_case) << c.phone;
    EXPECT_EQ(any.form_case, c.form_case) << c.phone;
    EXPECT_EQ(AfterMove(by_position, c.phone), c.positional_after) << c.phone;
    EXPECT_EQ(FormOutcome(positional, "714"), c.positional_outcome) << c.phone;
    EXPECT_EQ(AfterMove(any_form, c.phone), c.any_form_after) << c.phone;
    EXPECT_EQ(FormOutcome(any, "714"), c.any_form_outcome) << c.phone;
    // The positional rule moves exactly as the phone move does.
    PaddedText<kPhoneWidth> shown;
    // AfterMove changed its own copy, so the phone move judges a fresh one that still has the old
    // code.
    shown.Set(c.phone);
    EXPECT_EQ(positional.moves, position.JudgeShown(shown.data()).moves) << c.phone;
  }
}

TEST(FormMoveTest, TextsNameThePlansOwnCodes) {
  // The arrays are indexed by exchange, and the cases below hold references to them, so both must
  // outlive the table.
  std::array<int16_t, kExchangeSlots> moved{};
  moved[421] = TRUE;
  moved[242] = TRUE;
  moved[555] = TRUE;
  // 421 moves, 242 does not.
  std::array<int16_t, kExchangeSlots> only_421{};
  // With 242 moved as well, both readings of "7142421234" would agree and there would be no
  // outcome text to check. With 421 alone, the position says move and the number says stay.
  only_421[421] = TRUE;
  const struct {
    std::string old_code, new_code;
    const std::array<int16_t, kExchangeSlots>& moved;
    std::string phone, outcome;
  } cases[] = {
      {"714", "909", only_421, "7142421234",
       "moved by position, exchange 421; as a number its exchange is 242"},
      {"555", "556", moved, "(555) 555-0100", "left alone: not in the 555-NNN-NNNN form"},
      // Read as a number with its leading 1 before the area code, the area code is another.
      {"124", "125", moved, "12412421234",
       "moved by position, exchange 242; as a number its area code is 241"},
  };
  for (const auto& c : cases) {
    const FormMove move(PhoneMove(c.old_code, c.new_code, c.moved), MoveRule::kPositional);
    EXPECT_EQ(FormOutcome(move.Judge(c.phone), c.old_code), c.outcome) << c.phone;
  }
}

// Area code 714 and exchange 242 both match, so nothing but the two-digit new code keeps this
// phone from moving. The verdict must refuse it with too_long set, and MoveShown must then leave
// the text whole.
TEST(FormMoveTest, APhoneWhoseNewCodeWouldNotFitIsLeftAlone) {
  std::array<int16_t, kExchangeSlots> moved{};
  moved[242] = TRUE;
  const FormMove move(PhoneMove("714", "95", moved), MoveRule::kAnyForm);
  const FormVerdict verdict = move.Judge("(714) 242-1234");
  EXPECT_FALSE(verdict.moves);
  EXPECT_TRUE(verdict.too_long);
  EXPECT_EQ(FormOutcome(verdict, "714"),
            "left alone: the new area code would not fit in its own form");
  EXPECT_EQ(AfterMove(move, "(714) 242-1234"), "(714) 242-1234");
}

// The phone `text` as a whole record stores it: its length byte `length`, then the text and
// 'x' after it.
std::vector<uint8_t> Stored(const std::string& text, std::size_t length) {
  // The length is given apart from the text so that a case can claim more than a phone may have.
  // The text itself must fit in the kPhoneWidth + 2 bytes after the length byte, as the copy below
  // does not check.
  std::vector<uint8_t> field(1 + kPhoneWidth + 2, 'x');
  field[0] = static_cast<uint8_t>(length);
  std::copy(text.begin(), text.end(), field.begin() + 1);
  return field;
}

// Twelve characters with separators at indexes 3 and 7 put both readings on the same digits, so no
// comparison is needed, even for letters as in "714-ABC-DEFG". "714-2421-123" has the length but a
// digit at index 7, so it needs the look. True promises no difference: "714" is no number and
// still gets it.
TEST(FormMoveTest, OnlyTheBoardsOwnFormIsPassedWithoutALook) {
  const FormMove move(MoveOf(BuiltInPlan()), MoveRule::kPositional);
  const struct {
    std::string phone;
    std::size_t length;
    bool may_differ;
  } cases[] = {
      {"714-242-1234", 12, false},
      {"213 555.0101", 12, false},
      {"714-ABC-DEFG", 12, false},
      {"", 0, false},
      {"714-242-12345", kPhoneWidth + 1, false},  // too long: never read
      {"7142421234", 10, true},
      {"(714)242-1234", 13, true},
      {"714-2421-123", 12, true},
      {"71424212-34", 11, true},
      {"714", 3, true},
  };
  for (const auto& c : cases) {
    // The temporary vector lives until the end of this full expression, so the pointer holds for
    // the call.
    EXPECT_EQ(move.MayDiffer(Stored(c.phone, c.length).data()), c.may_differ) << c.phone;
  }
}

}  // namespace
}  // namespace zonefix
