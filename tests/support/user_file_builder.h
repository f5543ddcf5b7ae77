// Builders of board files for tests: ALLUSERS.DAT records with every byte known, and the
// first 256 bytes of RODEDEZU.DAT.
//
//   UserFileBuilder users(128);
//   users.Add({.name = "ANN LEE", .voice = "714-242-1234"});
//   std::string before = users.Bytes();
//   std::string after = before;
//   after.replace(users.Offset(1, 78), 14, PadOrCut("909-242-1234", 14));
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/user_file_layout.h"

namespace zonefix::testing {

// One user record; unset length bytes are the length of their text.
struct UserRecord {
  int32_t leading = 0;                    // 0: a live record; anything else: passed over
  std::string name{};                     // up to 25 characters
  std::string city{};                     // up to 30 characters
  std::string voice{};                    // up to 14 characters
  std::string data{};                     // up to 14 characters
  std::optional<uint8_t> name_length{};   // length byte stored in place of the name's
  std::optional<uint8_t> city_length{};   // length byte stored in place of the city's
  std::optional<uint8_t> voice_length{};  // length byte stored in place of the voice phone's
  std::optional<uint8_t> data_length{};   // length byte stored in place of the data phone's
};

// An ALLUSERS.DAT: a header giving the record length, then the records. Every byte that no
// field sets, text areas past their text included, holds a pattern byte that differs from
// record to record, so that any stray write shows.
class UserFileBuilder {
 public:
  // Records of `record_length` bytes; the header has at least 16 bytes whatever that is.
  explicit UserFileBuilder(uint16_t record_length = 128) : length_(record_length) {}

  UserFileBuilder& Add(const UserRecord& record);
  // Adds a final piece of `count` pattern bytes (a piece shorter than a record, or many
  // records passed over, since their leading values are not 0).
  UserFileBuilder& Trailing(std::size_t count);

  // The whole file.
  std::string Bytes() const;
  // The file offset of 1-based `position` within record `record` (0 is the header).
  std::size_t Offset(std::size_t record, std::size_t position) const;

 private:
  uint16_t length_;                  // record length, as the header gives it
  std::vector<UserRecord> records_;  // records 1, 2, ...
  std::size_t trailing_ = 0;         // bytes after the last record
};

// The first 256 bytes of a RODEDEZU.DAT: the system name's length byte at offset 64 and text
// after it, the data directory's at offset 163; the rest pattern bytes. `name_length` and
// `directory_length` replace the stored length bytes when given.
std::string ConfigBytes(const std::string& system_name, const std::string& data_directory,
                        std::optional<uint8_t> name_length = std::nullopt,
                        std::optional<uint8_t> directory_length = std::nullopt);

// Where two files first differ ("offset 130: 0x39 != 0x37", or a length difference); empty
// when they are equal. Keeps failures of byte-exact checks short.
std::string FirstDifference(const std::string& actual, const std::string& expected);

}  // namespace zonefix::testing
