// Values picked out of a record's bytes: length-prefixed texts and little-endian numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "record/user_record.h"

namespace zonefix {

// A length-prefixed field as it stands in a record, with nothing copied.
struct FieldInPlace {
  uint8_t length = 0;     // the length byte; 0 when the record ends before it
  std::string_view text;  // the text: empty when the length is 0 or above the maximum
};

// The field whose length byte is at 1-based `position` of `record`: its text is the length
// byte's count of bytes after it when that is 1 to `maximum`, cut at the end of the record.
// Inline: the record loop takes four fields a record.
inline FieldInPlace FieldAt(std::span<const uint8_t> record, int position, int maximum) {
  FieldInPlace field;
  const int length = static_cast<int>(record.size());
  if (position < 1 || position > length) return field;
  const auto* bytes = reinterpret_cast<const char*>(record.data());
  field.length = static_cast<uint8_t>(bytes[position - 1]);
  if (field.length == 0 || field.length > maximum || position >= length) return field;
  const int end = position + field.length < length ? position + field.length : length;
  field.text = {bytes + position, static_cast<std::size_t>(end - position)};
  return field;
}
inline FieldInPlace FieldAt(std::span<const uint8_t> record, const UserField& field) {
  return FieldAt(record, field.position, field.maximum);
}

// The characters of `field` that FieldAt takes from a whole record whose length byte is
// `length`: the length when it is 1 to the field's maximum, otherwise none.
inline constexpr std::size_t KeptLength(const UserField& field, uint8_t length) {
  return length <= field.maximum ? length : 0;
}

// The unsigned little-endian 16-bit number at 1-based `position` of `record`; a byte past
// the record's end counts as 0.
inline int32_t WordAt(std::span<const uint8_t> record, int position) {
  const auto byte = [&](int at) -> int32_t {
    return at >= 1 && static_cast<std::size_t>(at) <= record.size() ? record[at - 1] : 0;
  };
  return byte(position) | (byte(position + 1) << 8);
}

// The record length a header gives.
inline int32_t HeaderRecordLength(std::span<const uint8_t> header) {
  return WordAt(header, kRecordLengthPosition);
}

// The first 4 bytes at `record` as a signed little-endian 32-bit number: the leading value,
// 0 for a record in use. Inline: every record read is tested with it.
inline int32_t LeadingValue(const uint8_t* record) {
  const uint32_t value =
      record[0] | (record[1] << 8) | (record[2] << 16) | (static_cast<uint32_t>(record[3]) << 24);
  return static_cast<int32_t>(value);
}

}  // namespace zonefix
