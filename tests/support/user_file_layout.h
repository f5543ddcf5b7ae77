// The layout of the board files as the tests, the fuzz targets and the benchmark write and
// read them: 0-based offsets of the header's record length and of each length-prefixed text
// (one length byte, then a text area). Kept apart from the program's own constants, so
// that a wrong offset in the program shows against these.
#pragma once

#include <cstddef>

namespace zonefix::testing {

// One length-prefixed text: where its length byte is and how many bytes its area holds.
struct TextField {
  std::size_t at;
  std::size_t area;
};

inline constexpr std::size_t kRecordLengthAt = 12;  // 16-bit little-endian, in the header
inline constexpr std::size_t kHeaderSize = 16;      // bytes of the header that are read
inline constexpr std::size_t kLeadingAt = 0;        // 32-bit leading value; 0: in use
inline constexpr TextField kNameField{4, 25};
inline constexpr TextField kCityField{30, 30};
inline constexpr TextField kVoiceField{76, 14};
inline constexpr TextField kDataField{92, 14};
// The shortest usable record reaches the end of the data phone's area.
inline constexpr std::size_t kShortestRecord = kDataField.at + 1 + kDataField.area;

inline constexpr std::size_t kConfigSize = 256;  // bytes of RODEDEZU.DAT that are read
inline constexpr TextField kSystemNameField{64, 30};
inline constexpr TextField kDataDirectoryField{163, 60};

}  // namespace zonefix::testing
