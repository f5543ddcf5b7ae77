// Fuzzes the number reader and the judgement of phones in other forms on arbitrary phone
// texts. A number read holds 10 digits, or 11 with a leading 1, whose groups are the area
// code and exchange read; blanks after it change nothing. A phone the record loop passes
// without a look is agreed on; the positional rule moves exactly as the phone move does; the
// any-form rule departs from it only for a listed phone, keeps the text's length, changes only
// the three characters of an area code into the new one, and moves nothing twice.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_board.h"
#include "record/phone_form.h"
#include "record/split_plan.h"
#include "state/padded_text.h"

namespace {

using zonefix::FormCase;
using zonefix::FormMove;
using zonefix::FormVerdict;
using zonefix::kPhoneWidth;
using zonefix::MoveRule;
using zonefix::NumberReading;
using zonefix::fuzzing::Require;

// The value of the three digits of `digits` from `at` on.
int ThreeDigitValue(const std::string& digits, std::size_t at) {
  return (digits[at] - '0') * 100 + (digits[at + 1] - '0') * 10 + (digits[at + 2] - '0');
}

// Checks the reading of `text`.
void CheckReading(const std::string& text) {
  const std::optional<NumberReading> reading = zonefix::ReadNumber(text);
  const std::optional<NumberReading> padded = zonefix::ReadNumber(text + "   ");
  Require(reading.has_value() == padded.has_value(), "blanks after a text change its reading");
  if (!reading) return;
  Require(padded->area_at == reading->area_at && padded->area == reading->area &&
              padded->exchange == reading->exchange,
          "blanks after a number change what is read");
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else {
      Require(std::string_view(" -./()+").find(c) != std::string_view::npos,
              "a number holds a character that is no digit, separator or bracket");
    }
  }
  Require(digits.size() == 10 || (digits.size() == 11 && digits[0] == '1'),
          "a number does not hold 10 digits, or 11 with a leading 1");
  const std::size_t area = digits.size() - 10;
  Require(reading->area == ThreeDigitValue(digits, area), "the area code is not the number's");
  Require(reading->exchange == ThreeDigitValue(digits, area + 3),
          "the exchange is not the number's");
  Require(reading->area_at + 3 <= text.size() &&
              text.compare(reading->area_at, 3, digits, area, 3) == 0,
          "the area code does not stand where the reading says");
}

// `text` as shown: padded or cut to the phone's width.
std::string Shown(const std::string& text) {
  zonefix::PaddedText<kPhoneWidth> shown;
  shown.Set(text);
  return std::string(shown.view());
}

// `text` as shown after `move` has judged and perhaps moved it; `moved` says whether it did.
std::string AfterMove(const FormMove& move, const std::string& text, bool& moved) {
  zonefix::PaddedText<kPhoneWidth> shown;
  shown.Set(text);
  moved = move.MoveShown(shown.data());
  return std::string(shown.view());
}

// Checks the judgement of the phone `text` (at most 14 characters).
void CheckJudgement(const std::string& text) {
  const zonefix::PhoneMove position = zonefix::MoveOf(zonefix::BuiltInPlan());
  const FormMove by_position(position, MoveRule::kPositional);
  const FormMove any_form(position, MoveRule::kAnyForm);

  std::vector<uint8_t> stored(1 + kPhoneWidth + 16, 'x');
  stored[0] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), stored.begin() + 1);
  const FormVerdict positional = by_position.Judge(text);
  const FormVerdict any = any_form.Judge(text);
  if (!by_position.MayDiffer(stored.data())) {
    Require(positional.form_case == FormCase::kAgreed, "a phone passed without a look is listed");
  }
  Require(positional.form_case == any.form_case, "the two rules list different phones");
  Require(by_position.Judge(Shown(text)).form_case == positional.form_case,
          "the phone as shown is judged otherwise than as stored");

  zonefix::PaddedText<kPhoneWidth> shown;
  shown.Set(text);
  const bool moves = position.JudgeShown(shown.data()).moves;
  if (moves) position.PutNew(shown.data());
  bool moved = false;
  Require(AfterMove(by_position, text, moved) == std::string(shown.view()) && moved == moves,
          "the positional rule does not move as the phone move does");
  Require(positional.moves == moves, "the positional verdict is not the phone move's");
  Require(positional.form_case == FormCase::kAgreed || !FormOutcome(positional, "714").empty(),
          "a listed phone has no outcome");

  const std::string before = Shown(text);
  const std::string after = AfterMove(any_form, text, moved);
  Require(moved == any.moves, "MoveShown does not follow the verdict");
  if (any.form_case == FormCase::kAgreed) {
    Require(any.moves == positional.moves && after == std::string(shown.view()),
            "the any-form rule departs from the position for a phone not listed");
  }
  if (moved) {
    const std::size_t at = any.by_number ? any.number.area_at : 0;
    Require(after.substr(at, 3) == "909", "the new code is not where the area code stood");
    Require(after.substr(0, at) == before.substr(0, at) &&
                after.substr(at + 3) == before.substr(at + 3),
            "more than the area code changed");
    bool again = false;
    AfterMove(any_form, after, again);
    Require(!again, "a moved phone moves again");
  } else {
    Require(after == before, "a phone left alone changed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 64) return -1;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckReading(text);
  if (size <= kPhoneWidth) CheckJudgement(text);
  return 0;
}
