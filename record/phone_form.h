// Phones in other forms: a phone read as a North American number, held against the positional
// rule of the phone move. A phone whose two readings disagree (it stays by position though as
// a number it has the old code and a moved exchange, or the other way round) is listed, and
// under the any-form rule it is judged as a number, its new code put where its area code
// stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record/phone_move.h"
#include "record/user_record.h"

namespace zonefix {

// The rule an update judges phones by.
enum class MoveRule : uint8_t {
  kPositional,  // the board's rule: characters 1 to 3 the area code, 5 to 7 the exchange
  kAnyForm,     // a phone listed as in another form is judged as a number
};

// A phone read as a North American number.
struct NumberReading {
  std::size_t area_at = 0;  // offset of the area code's first digit in the text
  int16_t area = 0;         // the area code's value
  int16_t exchange = 0;     // the exchange's value
};

// Reads `text` as a North American number: blanks, an optional "1" or "+1", the area code
// (three digits, or three digits in parentheses), the exchange (three digits), the line (four
// digits), blanks. Between the groups stand any number of separators: blanks, "-", "." and
// "/". Nothing else may stand in the text. A leading "1" is taken as the "1" before the area
// code when the rest reads so, else as the area code's first digit.
std::optional<NumberReading> ReadNumber(std::string_view text);

// How the two readings of a phone compare.
enum class FormCase : uint8_t {
  kAgreed,        // they agree, or the phone is no number: nothing to list
  kNotInForm,     // stays by position, but as a number it has the old code and a moved exchange
  kPositionOnly,  // moves by position, but as a number it does not
};

// The judgement of one phone under the rule in force.
struct FormVerdict {
  FormCase form_case = FormCase::kAgreed;
  bool moves = false;              // the phone moves under the rule in force
  bool by_number = false;          // it moves as a number: the new code goes at number.area_at
  bool too_long = false;           // it would move as a number but the new code would not fit
  int16_t position_exchange = -1;  // characters 5 to 7 as a number; -1 when not three digits
  NumberReading number;            // the number read; meaningful unless kAgreed

  // Where the new code goes in the phone's text when it moves.
  std::size_t put_at() const { return by_number ? number.area_at : 0; }
};

class FormMove {
 public:
  // Judges phones by `move` under `rule`.
  FormMove(const PhoneMove& move, MoveRule rule) : move_(move), rule_(rule) {}

  const PhoneMove& position() const { return move_; }
  MoveRule rule() const { return rule_; }

  // False when the phone whose length byte is at `length_byte` in a whole record is surely
  // judged alike by both readings, so that only the positional verdict counts; true when
  // Judge must look. Inline: the record loop asks it for two phones a record.
  bool MayDiffer(const uint8_t* length_byte) const {
    const unsigned length = *length_byte;
    if (length == 12) [[likely]] {
      // Twelve characters with no digit at characters 4 and 8 read as a number only as the
      // positional rule reads them. Both below '0' (as blanks, -, . and / are) is enough.
      return (length_byte[4] | length_byte[8]) >= unsigned{'0'};
    }
    return length - 1u < kPhoneWidth;  // not empty, and short enough to be read
  }

  // The verdict on the phone `text` (its text as stored, or as shown with blanks after it).
  FormVerdict Judge(std::string_view text) const;

  // Judges the phone `phone` as shown (14 bytes) and, when it moves, puts the new code in
  // place; true when it moved.
  bool MoveShown(char* phone) const;

  // Puts the new code into the phone `phone` (at least 14 bytes, as shown) that `verdict`
  // moves: where its area code stands when it moves as a number, else at its start.
  void PutNew(char* phone, const FormVerdict& verdict) const;

 private:
  PhoneMove move_;  // the positional rule
  MoveRule rule_;
};

// What `verdict` lists, for the report: as "left alone: not in the 714-NNN-NNNN form" with the
// old code `old_code`; empty for a phone agreed on.
std::string FormOutcome(const FormVerdict& verdict, std::string_view old_code);

}  // namespace zonefix
