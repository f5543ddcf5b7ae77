// The layout of the user file ALLUSERS.DAT as the update relies on it: the header's record
// length, the leading value of a user record and its four length-prefixed fields. Positions
// are 1-based and name a field's length byte; its text area follows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zonefix {

// The user file's name, as the data directory of the board configuration is followed by it.
inline constexpr std::string_view kUserFileName = "ALLUSERS.DAT";

// Bytes of the header (record 0) that are read.
inline constexpr int16_t kHeaderBytes = 16;
// Position of the header's record length, an unsigned little-endian 16-bit number.
inline constexpr int kRecordLengthPosition = 13;
// Longest record length the update handles: RecordLength is signed 16-bit.
inline constexpr int32_t kLongestRecordLength = 32767;
// Most records (header included) whose numbers fit the 16-bit RecordNumber.
inline constexpr uint32_t kMostUserFileRecords = 65535;

// A length-prefixed field of the user record.
struct UserField {
  int16_t position;  // 1-based position of the length byte
  int16_t maximum;   // longest text taken; also the width of its text area
};

// The fields the update shows and rewrites; the leading value takes the record's first 4
// bytes.
inline constexpr UserField kNameField{5, 25};
inline constexpr UserField kCityField{31, 30};
inline constexpr UserField kVoiceField{77, 14};
inline constexpr UserField kDataField{93, 14};

// The width of a phone's text area, which holds the phone as shown.
inline constexpr std::size_t kPhoneWidth = 14;
static_assert(kVoiceField.maximum == kPhoneWidth && kDataField.maximum == kPhoneWidth);

// Shortest record that holds every field the update uses: up to the data phone's text area.
inline constexpr int32_t kShortestUserRecord = kDataField.position + kDataField.maximum;

}  // namespace zonefix
