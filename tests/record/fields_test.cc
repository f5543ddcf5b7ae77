#include "record/fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace zonefix {
namespace {

using namespace std::string_literals;

// The bytes of `text`, as a record holds them.
std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(FieldAtTest, GivesTheTextInPlace) {
  const std::vector<uint8_t> record = Bytes("xx\005ABCDEFG");
  const FieldInPlace field = FieldAt(record, 3, 25);
  EXPECT_EQ(field.length, 5);
  EXPECT_EQ(field.text, "ABCDE");
  EXPECT_EQ(field.text.data(), reinterpret_cast<const char*>(record.data()) + 3);
  // Past the end of the record there is no length byte at all.
  EXPECT_EQ(FieldAt(record, 11, 25).length, 0);
  EXPECT_EQ(FieldAt(record, 0, 25).length, 0);
  // A length byte in the record's last byte has no text after it.
  const FieldInPlace last = FieldAt(Bytes("xx\003"), 3, 25);
  EXPECT_EQ(last.length, 3);
  EXPECT_EQ(last.text, "");
}

TEST(WordAtTest, UnsignedLittleEndianWithMissingBytesZero) {
  const std::vector<uint8_t> header = Bytes(std::string(12, ' ') + "\x80\x01\xff\xff");
  EXPECT_EQ(WordAt(header, 13), 384);
  EXPECT_EQ(HeaderRecordLength(header), 384);
  EXPECT_EQ(WordAt(header, 15), 65535);
  EXPECT_EQ(WordAt(header, 16), 0xFF);  // its high byte lies past the end
  EXPECT_EQ(WordAt(header, 17), 0);
  EXPECT_EQ(HeaderRecordLength(Bytes(std::string(12, ' '))), 0);
}

TEST(LeadingValueTest, SignedLittleEndian) {
  EXPECT_EQ(LeadingValue(Bytes("\0\0\0\0"s).data()), 0);
  EXPECT_EQ(LeadingValue(Bytes("\x01\0\0\0"s).data()), 1);
  EXPECT_EQ(LeadingValue(Bytes("\xff\xff\xff\xff").data()), -1);
  EXPECT_EQ(LeadingValue(Bytes("\0\0\0\x80"s).data()), INT32_MIN);
}

// The layout the update relies on: each field's text area ends before the next length
// byte, and the shortest record ends with the data phone's area.
TEST(UserRecordTest, FieldsFollowOneAnother) {
  const UserField fields[] = {kNameField, kCityField, kVoiceField, kDataField};
  int end = 4;  // the leading value
  for (const UserField& field : fields) {
    EXPECT_GT(field.position, end);
    end = field.position + field.maximum;
  }
  EXPECT_EQ(end, kShortestUserRecord);
  EXPECT_EQ(kShortestUserRecord, 107);
}

}  // namespace
}  // namespace zonefix
