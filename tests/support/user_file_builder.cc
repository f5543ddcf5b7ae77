/*
 * Composes the bytes of board files for tests by laying known values over a background computed
 * from file offsets. Pattern fills a whole header, record or configuration block first;
 * PutLittleEndian and PutField then overwrite the numbers and texts, and what they leave alone
 * keeps its background. The builder collects records until Bytes() puts the file together, which
 * changes nothing in the builder and so can be repeated.
 */
#include "support/user_file_builder.h"

#include <algorithm>

namespace zonefix::testing {

namespace {

// The pattern byte at `offset` of a file; never a blank, so blanks written show.
char PatternByte(std::size_t offset) {
  // 251 is prime and 37 is no multiple of it, so values repeat after 251 bytes and no sooner. With
  // 128-byte records the header starts with 11 and record 1 with (128 * 37 + 11) % 251 = 229.
  const auto byte = static_cast<unsigned char>((offset * 37 + 11) % 251);
  return static_cast<char>(byte == ' ' ? 0xB0 : byte);
}

// Pattern bytes for `count` bytes from file offset `start`.
std::string Pattern(std::size_t start, std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = PatternByte(start + i);
  return bytes;
}

// Stores a length byte at 0-based `at` and `text` after it, cut to the buffer's end.
void PutField(std::string& bytes, std::size_t at, const std::string& text,
              std::optional<uint8_t> length) {
  // A field that starts beyond a short record is skipped whole; this also keeps `room` below from
  // wrapping around.
  if (at >= bytes.size()) return;
  // The text's full length is stored even when the text is cut below, and a given length wins over
  // it, so a test can make a length byte that disagrees with its text.
  bytes[at] = static_cast<char>(length.value_or(static_cast<uint8_t>(text.size())));
  const std::size_t room = bytes.size() - at - 1;
  bytes.replace(at + 1, std::min(text.size(), room), text.substr(0, room));
}

// Stores the low `width` bytes of `value` at `at`, least significant first.
void PutLittleEndian(std::string& bytes, std::size_t at, uint32_t value, std::size_t width) {
  // Nothing is checked here: the buffer must reach `at` + `width`. A record length of 128 is
  // stored as 0x80 0x00.
  for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

UserFileBuilder& UserFileBuilder::Add(const UserRecord& record) {
  records_.push_back(record);
  return *this;
}

UserFileBuilder& UserFileBuilder::Trailing(std::size_t count) {
  trailing_ = count;
  return *this;
}

std::size_t UserFileBuilder::Offset(std::size_t record, std::size_t position) const {
  // Offset(1, 78) with 128-byte records is 128 + 78 - 1 = 205: the voice phone's first text byte,
  // just after its length byte at 76 in the record.
  return record * length_ + position - 1;
}

std::string UserFileBuilder::Bytes() const {
  std::string file = Pattern(0, std::max<std::size_t>(length_, kHeaderSize));
  PutLittleEndian(file, kRecordLengthAt, length_, 2);
  for (const UserRecord& r : records_) {
    std::string bytes = Pattern(file.size(), length_);
    PutLittleEndian(bytes, kLeadingAt, static_cast<uint32_t>(r.leading), 4);
    PutField(bytes, kNameField.at, r.name, r.name_length);
    PutField(bytes, kCityField.at, r.city, r.city_length);
    PutField(bytes, kVoiceField.at, r.voice, r.voice_length);
    PutField(bytes, kDataField.at, r.data, r.data_length);
    file += bytes;
  }
  file += Pattern(file.size(), trailing_);
  return file;
}

std::string ConfigBytes(const std::string& system_name, const std::string& data_directory,
                        std::optional<uint8_t> name_length,
                        std::optional<uint8_t> directory_length) {
  std::string bytes = Pattern(0, kConfigSize);
  PutField(bytes, kSystemNameField.at, system_name, name_length);
  PutField(bytes, kDataDirectoryField.at, data_directory, directory_length);
  return bytes;
}

std::string FirstDifference(const std::string& actual, const std::string& expected) {
  const auto hex = [](char c) {
    static const char digits[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
  };
  const std::size_t common = std::min(actual.size(), expected.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (actual[i] != expected[i]) {
      return "offset " + std::to_string(i) + ": " + hex(actual[i]) + " != " + hex(expected[i]);
    }
  }
  // Reached when the shorter string is a prefix of the other, so a differing byte is reported
  // ahead of a differing length.
  if (actual.size() != expected.size()) {
    return "length " + std::to_string(actual.size()) + " != " + std::to_string(expected.size());
  }
  return "";
}

}  // namespace zonefix::testing
