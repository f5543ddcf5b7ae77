// The routines that pick values out of RecordBuffer through ProgramState's fields, over the
// record layer's reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "record/fields.h"
#include "state/program_state.h"

namespace zonefix {

// RecordBuffer: the first RecordLength bytes of the data segment from kRecordBufferOffset.
inline std::span<const uint8_t> RecordBufferView(const ProgramState& state) {
  return {RecordBufferBytes(state),
          state.RecordLength > 0 ? static_cast<std::size_t>(state.RecordLength) : 0};
}

// Sets RecordLength to `length` and RecordBuffer to that many blanks.
void BlankRecordBuffer(ProgramState& state, int16_t length);

// Reads the length byte at FieldPosition into FieldLength and, when it is 1 to FieldMaximum,
// the text after it into FieldText (cut at the end of RecordBuffer); otherwise FieldText is
// empty.
void ExtractField(ProgramState& state);

// Reads the unsigned little-endian 16-bit number at FieldPosition into WordValue.
void ReadWord(ProgramState& state);

}  // namespace zonefix
