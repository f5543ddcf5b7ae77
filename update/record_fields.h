// Values picked out of RecordBuffer: length-prefixed texts and little-endian words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "state/padded_text.h"
#include "state/program_state.h"

namespace zonefix {

// Sets RecordLength to `length` and RecordBuffer to that many blanks.
void BlankRecordBuffer(ProgramState& state, int16_t length);

// Reads the length byte at FieldPosition into FieldLength and, when it is 1 to FieldMaximum,
// the text after it into FieldText (cut at the end of RecordBuffer); otherwise FieldText is
// empty.
void ExtractField(ProgramState& state);

// A length-prefixed field as it stands in RecordBuffer, with nothing copied.
struct FieldInPlace {
  uint8_t length = 0;     // the length byte
  std::string_view text;  // what ExtractField takes as FieldText, still in RecordBuffer
};

// The field whose length byte is at 1-based `position`, by ExtractField's rule. Inline: the
// record loop takes four fields a record.
inline FieldInPlace FieldAt(const ProgramState& state, int position, int maximum) {
  FieldInPlace field;
  const int length = state.RecordLength;  // RecordBuffer's bytes
  if (position < 1 || position > length) return field;
  const auto* bytes = reinterpret_cast<const char*>(RecordBufferBytes(state));
  field.length = static_cast<uint8_t>(bytes[position - 1]);
  if (field.length == 0 || field.length > maximum || position >= length) return field;
  // The text after the length byte, cut at the end of RecordBuffer.
  const int end = position + field.length < length ? position + field.length : length;
  field.text = {bytes + position, static_cast<std::size_t>(end - position)};
  return field;
}

// The decimal digits of a counter, as CounterText gives them, in a fixed array.
class CounterDigits {
 public:
  explicit CounterDigits(int32_t value);
  std::string_view view() const { return {digits_.data() + start_, digits_.size() - start_}; }

 private:
  std::array<char, 11> digits_{};  // the digits end the array; a minus sign may lead them
  std::size_t start_ = 0;          // where the text starts
};

// Reads the unsigned little-endian 16-bit number at FieldPosition into WordValue.
void ReadWord(ProgramState& state);

// The first 4 bytes of RecordBuffer as a signed little-endian 32-bit number. Inline: every
// record read is tested with it.
inline int32_t LeadingValue(const ProgramState& state) {
  const uint8_t* bytes = RecordBufferBytes(state);
  const uint32_t value =
      bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return static_cast<int32_t>(value);
}

// A length-prefixed field of the user record.
struct UserField {
  int16_t position;  // 1-based position of the length byte
  int16_t maximum;   // longest text taken
};

// The fields the record loop shows and rewrites; all lie in the first kShortestUserRecord
// bytes of a record.
inline constexpr UserField kNameField{5, 25};
inline constexpr UserField kCityField{31, 30};
inline constexpr UserField kVoiceField{77, 14};
inline constexpr UserField kDataField{93, 14};

// The characters of `field` that ExtractField takes from a whole record whose length byte
// is `length`: the length when it is 1 to the field's maximum, otherwise none.
inline constexpr std::size_t KeptLength(const UserField& field, uint8_t length) {
  return length <= field.maximum ? length : 0;
}

}  // namespace zonefix
