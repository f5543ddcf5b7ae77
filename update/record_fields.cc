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
  state.FieldText.clear();
  state.FieldLength = ByteAt(state, state.FieldPosition);
  if (state.FieldLength == 0 || state.FieldLength > state.FieldMaximum) return;
  const std::size_t start = static_cast<std::size_t>(state.FieldPosition);  // 0-based text start
  const std::size_t end =
      std::min(start + static_cast<std::size_t>(state.FieldLength), BufferLength(state));
  if (start >= end) return;
  const auto* bytes = reinterpret_cast<const char*>(RecordBufferBytes(state));
  state.FieldText.assign(bytes + start, end - start);
}

void ReadWord(ProgramState& state) {
  state.WordValue =
      ByteAt(state, state.FieldPosition) | (ByteAt(state, state.FieldPosition + 1) << 8);
}

int32_t LeadingValue(const ProgramState& state) {
  const uint8_t* bytes = RecordBufferBytes(state);
  const uint32_t value =
      bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return static_cast<int32_t>(value);
}

}  // namespace zonefix
