// Values picked out of RecordBuffer: length-prefixed texts and little-endian words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state/program_state.h"

namespace zonefix {

// Sets RecordLength to `length` and RecordBuffer to that many blanks.
void BlankRecordBuffer(ProgramState& state, int16_t length);

// Reads the length byte at FieldPosition into FieldLength and, when it is 1 to FieldMaximum,
// the text after it into FieldText (cut at the end of RecordBuffer); otherwise FieldText is
// empty.
void ExtractField(ProgramState& state);

// Reads the unsigned little-endian 16-bit number at FieldPosition into WordValue.
void ReadWord(ProgramState& state);

// The first 4 bytes of RecordBuffer as a signed little-endian 32-bit number.
int32_t LeadingValue(const ProgramState& state);

}  // namespace zonefix
