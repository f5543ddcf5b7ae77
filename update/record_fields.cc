/*
 * Fills RecordBuffer with blanks, takes a field or a word at FieldPosition out of it into
 * ProgramState, and turns a counter into digits.
 */
#include "update/record_fields.h"

#include <cstring>

namespace zonefix {

void BlankRecordBuffer(ProgramState& state, int16_t length) {
  state.RecordLength = length;
  // RecordLength is set before this, as the size of the view follows it.
  std::memset(RecordBufferBytes(state), ' ', RecordBufferView(state).size());
}

void ExtractField(ProgramState& state) {
  const FieldInPlace field =
      FieldAt(RecordBufferView(state), state.FieldPosition, state.FieldMaximum);
  state.FieldLength = field.length;
  state.FieldText.assign(field.text);
}

void ReadWord(ProgramState& state) {
  state.WordValue = WordAt(RecordBufferView(state), state.FieldPosition);
}

CounterDigits::CounterDigits(int32_t value) {
  // Built from the end; the magnitude as unsigned so that the most negative value fits.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  start_ = digits_.size();
  // Runs at least once, so 0 gives "0". For -120 the digits 0, 2, 1 go in from the end, then the
  // sign, which leaves start_ at 7; -2147483648 fills all 11 places.
  do {
    digits_[--start_] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits_[--start_] = '-';
}

}  // namespace zonefix
