#include "update/record_fields.h"

#include <algorithm>
#include <cstring>

namespace zonefix {

namespace {

// The bytes of RecordBuffer: its first RecordLength bytes.
std::size_t BufferLength(const ProgramState& state) {
  return state.RecordLength > 0 ? static_cast<std::size_t>(state.RecordLength) : 0;
}

// The byte at 1-based `position` of RecordBuffer; 0 past its end.
uint8_t ByteAt(const ProgramState& state, int position) {
  if (position < 1 || static_cast<std::size_t>(position) > BufferLength(state)) return 0;
  return RecordBufferBytes(state)[position - 1];
}

}  // namespace

void BlankRecordBuffer(ProgramState& state, int16_t length) {
  state.RecordLength = length;
  std::memset(RecordBufferBytes(state), ' ', BufferLength(state));
}

void ExtractField(ProgramState& state) {
  const FieldInPlace field = FieldAt(state, state.FieldPosition, state.FieldMaximum);
  state.FieldLength = field.length;
  state.FieldText.assign(field.text);
}

CounterDigits::CounterDigits(int32_t value) {
  // Built from the end; the magnitude as unsigned so that the most negative value fits.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  start_ = digits_.size();
  do {
    digits_[--start_] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits_[--start_] = '-';
}

void ReadWord(ProgramState& state) {
  state.WordValue =
      ByteAt(state, state.FieldPosition) | (ByteAt(state, state.FieldPosition + 1) << 8);
}

}  // namespace zonefix
