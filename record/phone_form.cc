/*
 * Judges each phone twice, by the fixed positions of PhoneMove and by reading the whole text as a
 * number, and records where the two disagree. Judge pads the text, asks the positional rule, then
 * ReadNumber, and lets the number's answer prevail only under the any-form rule. The verdict
 * carries the offset at which PutNew writes the new code, so it must be used on the phone it was
 * made from. FormOutcome only words a verdict for the report.
 */
#include "record/phone_form.h"

#include "state/padded_text.h"

namespace zonefix {

namespace {

// Reads one number over a text, from its start; every step moves on past what it took.
class NumberReader {
 public:
  explicit NumberReader(std::string_view text) : text_(text) {}

  // The number read from offset `from` on, "1" or "+1" first when `prefixed`.
  std::optional<NumberReading> Read(std::size_t from, bool prefixed) {
    // Starting afresh here lets ReadNumber use the same reader again after a failed attempt.
    at_ = from;
    if (prefixed) {
      Take('+');
      if (!Take('1')) return std::nullopt;
      SkipSeparators();
    }
    NumberReading reading;
    const bool bracketed = Take('(');
    // Noted after any bracket, so that the new code lands on digits: 1 in "(714) 242-1234", 2 in
    // "1-714-242-1234".
    reading.area_at = at_;
    if (!Digits(3, reading.area) || (bracketed && !Take(')'))) return std::nullopt;
    SkipSeparators();
    int16_t line = 0;
    if (!Digits(3, reading.exchange)) return std::nullopt;
    SkipSeparators();
    if (!Digits(4, line)) return std::nullopt;
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    if (at_ != text_.size()) return std::nullopt;
    return reading;
  }

  // The offset of the first character after the leading blanks.
  std::size_t AfterBlanks() const {
    std::size_t at = 0;
    while (at < text_.size() && text_[at] == ' ') ++at;
    return at;
  }

 private:
  // Takes `c` when it stands next.
  bool Take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  void SkipSeparators() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '-' || text_[at_] == '.' || text_[at_] == '/')) {
      ++at_;
    }
  }

  // Takes `count` digits as the decimal number `value`.
  bool Digits(int count, int16_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i, ++at_) {
      if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') return false;
      // At most four digits are asked for, so the value stays within 9999 and fits int16_t.
      value = static_cast<int16_t>(value * 10 + (text_[at_] - '0'));
    }
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// `value` as three digits.
std::string ThreeDigits(int value) {
  return {static_cast<char>('0' + value / 100), static_cast<char>('0' + value / 10 % 10),
          static_cast<char>('0' + value % 10)};
}

}  // namespace

std::optional<NumberReading> ReadNumber(std::string_view text) {
  NumberReader reader(text);
  const std::size_t start = reader.AfterBlanks();
  if (start < text.size() && (text[start] == '1' || text[start] == '+')) {
    if (std::optional<NumberReading> reading = reader.Read(start, true)) return reading;
  }
  return reader.Read(start, false);
}

FormVerdict FormMove::Judge(std::string_view text) const {
  PaddedText<kPhoneWidth> shown;
  shown.Set(text);
  const PhoneVerdict by_position = move_.JudgeShown(shown.data());
  FormVerdict verdict;
  verdict.moves = by_position.moves;
  verdict.position_exchange = by_position.read ? by_position.exchange : int16_t{-1};
  // Cut to the width shown, so that area_at is an offset into `shown` as well.
  const std::optional<NumberReading> number = ReadNumber(text.substr(0, kPhoneWidth));
  if (!number) return verdict;
  // A number read has at least ten digits from area_at on, so OldCodeAt has its four readable
  // bytes.
  const bool moves_as_number =
      move_.OldCodeAt(shown.data() + number->area_at) && move_.ExchangeMoves(number->exchange);
  if (moves_as_number == by_position.moves) return verdict;
  verdict.number = *number;
  // With old code 714, and 421 moving but 542 not, "7145421234" is kPositionOnly: characters 5 to
  // 7 are 421, while the number's exchange is 542.
  verdict.form_case = by_position.moves ? FormCase::kPositionOnly : FormCase::kNotInForm;
  if (rule_ != MoveRule::kAnyForm) return verdict;
  // Under the any-form rule a listed phone is judged as a number.
  verdict.moves = moves_as_number && move_.PutsWholeCode();
  verdict.by_number = verdict.moves;
  // The number would move, but the new code has fewer than three characters and would leave an old
  // digit standing.
  verdict.too_long = moves_as_number && !verdict.moves;
  return verdict;
}

bool FormMove::MoveShown(char* phone) const {
  const FormVerdict verdict = Judge({phone, kPhoneWidth});
  if (verdict.moves) PutNew(phone, verdict);
  return verdict.moves;
}

// Does not test verdict.moves itself, so it must be called only for a phone that moves.
void FormMove::PutNew(char* phone, const FormVerdict& verdict) const {
  move_.PutNew(phone + verdict.put_at());
}

std::string FormOutcome(const FormVerdict& verdict, std::string_view old_code) {
  switch (verdict.form_case) {
    case FormCase::kAgreed:
      return {};
    case FormCase::kNotInForm:
      if (verdict.moves) return "moved in its own form";
      if (verdict.too_long) return "left alone: the new area code would not fit in its own form";
      return "left alone: not in the " + std::string(old_code) + "-NNN-NNNN form";
    case FormCase::kPositionOnly: {
      // The number's own reading: its exchange, or its area code when that is another.
      const bool same_area = ThreeDigits(verdict.number.area) == old_code;
      const std::string part = same_area ? "exchange " : "area code ";
      const std::string value =
          ThreeDigits(same_area ? verdict.number.exchange : verdict.number.area);
      // A move by position needs three digits there, so -1 cannot reach ThreeDigits.
      const std::string position = ThreeDigits(verdict.position_exchange);
      if (verdict.moves) {
        return "moved by position, exchange " + position + "; as a number its " + part + "is " +
               value;
      }
      return "left alone as a number, " + part + value + "; by position its exchange is " +
             position;
    }
  }
  return {};
}

}  // namespace zonefix
