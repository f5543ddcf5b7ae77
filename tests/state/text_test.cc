/*
 * Pins the exact bytes that the text helpers return for number formatting, padding and cutting,
 * upper casing, trimming and turning code page 437 into UTF-8, together with the numeric values
 * behind the two flags.
 */
#include "state/text.h"

#include <gtest/gtest.h>

#include <climits>

#include "state/flags.h"

namespace zonefix {
namespace {

TEST(NumberTextTest, BlankStandsWhereTheMinusSignWould) {
  struct Case {
    int32_t value;
    const char* text;
  };
  // INT32_MIN is among the cases because its magnitude does not fit an int32_t, so code that
  // negates the value before writing digits would overflow on it.
  const Case cases[] = {
      {258, " 258"}, {0, " 0"}, {5, " 5"}, {-5, "-5"}, {INT32_MIN, "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(CounterTextTest, DigitsOnly) {
  EXPECT_EQ(CounterText(0), "0");
  EXPECT_EQ(CounterText(65535), "65535");
}

TEST(TextHelpersTest, PadCutUpperTrim) {
  EXPECT_EQ(PadOrCut("714", 5), "714  ");
  EXPECT_EQ(PadOrCut("abcdef", 3), "abc");
  EXPECT_EQ(PadOrCut("", 2), "  ");
  EXPECT_EQ(UpperCase("c:\\wc30\x81z"), "C:\\WC30\x81Z");  // code page 437 bytes stay
  EXPECT_EQ(TrimTrailingBlanks("AB  "), "AB");
  // The lengths are given because a plain literal would end at the first NUL; the NUL counts as
  // text, so just the two blanks behind it go.
  EXPECT_EQ(TrimTrailingBlanks(std::string_view("A\0  ", 4)), std::string("A\0", 2));
  EXPECT_EQ(WithNul("X"), std::string("X\0", 2));
}

TEST(TextHelpersTest, PadOrCutIntoReusesTheTextsRoom) {
  Text shown;
  PadOrCutInto(shown, "ANNA KOWALSKI", 35);
  EXPECT_EQ(shown, PadOrCut("ANNA KOWALSKI", 35));
  // The first fill has made room for 35 characters, so each refill of the same width must land in
  // this buffer.
  const char* room = shown.data();
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"BERT O'BRIEN-SMITH-JONES-WHITE-GREEN-BLACK", "BERT O'BRIEN-SMITH-JONES-WHITE-GREE"},
      {"", "                                   "},
      {"CY", "CY                                 "}};
  for (const auto& c : cases) {
    shown.clear();
    PadOrCutInto(shown, c.text, 35);
    EXPECT_EQ(shown, c.expected);
    EXPECT_EQ(shown.data(), room);  // no new allocation
  }
}

TEST(FlagsTest, TrueIsTheComplementOfFalse) {
  EXPECT_EQ(FALSE, 0);
  // With every bit set, a bitwise NOT turns one flag into the other: ~0 is -1.
  EXPECT_EQ(TRUE, -1);
}

TEST(Utf8FromCp437Test, LettersBeyondAsciiBecomeUtf8) {
  EXPECT_EQ(Utf8FromCp437("J\x81RGEN M\x94LLER"), "JüRGEN MöLLER");
  EXPECT_EQ(Utf8FromCp437("\x80\x87\x8E\x99\x9A\xA4\xA5\xE1"), "ÇçÄÖÜñÑß");
  EXPECT_EQ(Utf8FromCp437("\xCD\xBA"), "═║");
  EXPECT_EQ(Utf8FromCp437("714-242-1234"), "714-242-1234");
}

}  // namespace
}  // namespace zonefix
