#include "update/user_file/record_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace zonefix {
namespace {

using namespace std::string_literals;

// A state whose RecordBuffer holds `bytes`.
std::unique_ptr<ProgramState> BufferOf(const std::string& bytes) {
  auto state = std::make_unique<ProgramState>();
  state->RecordLength = static_cast<int16_t>(bytes.size());
  std::memcpy(RecordBufferBytes(*state), bytes.data(), bytes.size());
  return state;
}

TEST(ExtractFieldTest, LengthByteDecidesTheText) {
  struct Case {
    std::string buffer;
    int16_t position, maximum;
    int16_t length;    // FieldLength afterwards
    std::string text;  // FieldText afterwards
  };
  const Case cases[] = {
      {"xx\000ABC"s, 3, 3, 0, ""},
      {"xx\003ABCD", 3, 3, 3, "ABC"},  // exactly the maximum: the whole area
      {"xx\004ABCD", 3, 3, 4, ""},     // one above: present but empty
      {"\377ABC", 1, 25, 255, ""},
      {"xx\005AB", 3, 25, 5, "AB"},           // cut at the end of RecordBuffer
      {"\002\201\224", 1, 2, 2, "\201\224"},  // code page 437 bytes as they are
  };
  for (const Case& c : cases) {
    auto state = BufferOf(c.buffer);
    state->FieldText = "stale";
    state->FieldPosition = c.position;
    state->FieldMaximum = c.maximum;
    ExtractField(*state);
    EXPECT_EQ(state->FieldLength, c.length) << c.buffer;
    EXPECT_EQ(state->FieldText, c.text) << c.buffer;
  }
}

TEST(ReadWordTest, UnsignedLittleEndian) {
  auto state = BufferOf(std::string(12, ' ') + "\x80\x01\xff\xff");
  state->FieldPosition = 13;
  ReadWord(*state);
  EXPECT_EQ(state->WordValue, 384);
  state->FieldPosition = 15;
  ReadWord(*state);
  EXPECT_EQ(state->WordValue, 65535);
}

TEST(BlankRecordBufferTest, SetsLengthAndBlanks) {
  auto state = BufferOf("ABCDEFGH");
  BlankRecordBuffer(*state, 4);
  EXPECT_EQ(state->RecordLength, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(RecordBufferBytes(*state)), 8), "    EFGH");
}

TEST(PaddedTextTest, PadsWithBlanksOrCutsToTheWidth) {
  const struct {
    std::string text, shown;
  } cases[] = {{"", "     "}, {"AB", "AB   "}, {"ABCDE", "ABCDE"}, {"ABCDEFG", "ABCDE"}};
  PaddedText<5> padded;
  for (const auto& c : cases) {
    padded.Set(c.text);
    EXPECT_EQ(padded.view(), c.shown) << c.text;
  }
}

// The word-wise set keeps exactly the first bytes asked for, at every width's odd tail.
TEST(PaddedTextTest, SetFromReadableKeepsOnlyTheTextsBytes) {
  // Readable well past the widest block read: 64 bytes.
  const std::string source = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz!?";
  for (std::size_t kept = 0; kept <= 36; ++kept) {
    PaddedText<35> wide;
    wide.SetFromReadable(source.data(), kept);
    PaddedText<35> expected;
    expected.Set(std::string_view(source).substr(0, kept));
    EXPECT_EQ(wide.view(), expected.view()) << kept;
  }
  for (std::size_t kept = 0; kept <= 14; ++kept) {
    PaddedText<14> phone;
    phone.SetFromReadable(source.data() + 3, kept);
    EXPECT_EQ(phone.view(), (source.substr(3, kept) + std::string(14 - kept, ' '))) << kept;
  }
}

}  // namespace
}  // namespace zonefix
