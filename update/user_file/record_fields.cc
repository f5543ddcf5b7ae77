/*
 * Blanks the record buffer and copies single values from it into the state's fields.
 */
#include "update/user_file/record_fields.h"

#include <cstring>

namespace zonefix {

void BlankRecordBuffer(ProgramState& state, int16_t length) {
  // Set first, because the view below takes its size from RecordLength.
  state.RecordLength = length;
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

}  // namespace zonefix
