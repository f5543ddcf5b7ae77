#include "platform/console/posix_locale.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fake_environment.h"

namespace zonefix::platform {
namespace {

TEST(LocaleCharsetTest, TheFirstVariableSetNamesTheLocale) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> variables;
    std::string charset;
  };
  const Case cases[] = {
      {{}, "ANSI_X3.4-1968"},
      {{{"LANG", "C.UTF-8"}}, "UTF-8"},
      {{{"LANG", "C.utf8"}}, "UTF-8"},
      {{{"LC_ALL", "C"}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C.UTF-8"}}, "ANSI_X3.4-1968"},
      {{{"LC_CTYPE", "POSIX"}, {"LANG", "C.UTF-8"}}, "ANSI_X3.4-1968"},
      // An empty variable counts as not set.
      {{{"LC_ALL", ""}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, "UTF-8"},
      // Locales that are not installed: their names tell UTF-8, or they count as POSIX.
      {{{"LANG", "xx_YY.UTF-8"}}, "UTF-8"},
      {{{"LANG", "xx_YY.utf8@variant"}}, "UTF-8"},
      {{{"LANG", "xx_YY.ISO-8859-1"}}, "ANSI_X3.4-1968"},
      {{{"LANG", "xx_YY"}}, "ANSI_X3.4-1968"},
  };
  for (const Case& c : cases) {
    testing::FakeEnvironment environment;
    std::string shown;
    for (const auto& [name, value] : c.variables) {
      environment.Set(name, value);
      shown += name + "=" + value + " ";
    }
    EXPECT_EQ(LocaleCharset(environment), c.charset) << shown;
  }
}

// The glyphs of `charset` for the bytes of `text`.
std::string Shown(const GlyphSet& glyphs, std::string_view text) {
  std::string shown;
  for (const char c : text) shown += glyphs[static_cast<uint8_t>(c)];
  return shown;
}

// A frame's corner, lines and junction, a user's name, and glyphs of the control codes.
constexpr std::string_view kSample = "\xC9\xCD\xBB\xBA\xB3\xC4\xC5 J\x81rgen \x01\x7F";

TEST(GlyphsInCharsetTest, EachCharsetShowsWhatItHasAndStandsInForTheRest) {
  const struct {
    std::string charset;
    std::string shown;
  } cases[] = {
      {"UTF-8", "╔═╗║│─┼ Jürgen ☺⌂"},
      {"utf8", "╔═╗║│─┼ Jürgen ☺⌂"},
      // Code page 437 itself: every glyph its own byte but those of the control codes.
      {"IBM437", "\xC9\xCD\xBB\xBA\xB3\xC4\xC5 J\x81rgen ??"},
      {"ISO-8859-1", "+=+||-+ J\xFCrgen ??"},
      {"ANSI_X3.4-1968", "+=+||-+ J?rgen ??"},
      // A set iconv does not know is taken for ASCII.
      {"NO-SUCH-CHARSET", "+=+||-+ J?rgen ??"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(GlyphsInCharset(c.charset), kSample), c.shown) << c.charset;
  }
}

TEST(GlyphsInCharsetTest, OutsideUtf8NoGlyphIsAControlCharacterAndAsciiStaysBelow128) {
  for (const std::string charset : {"IBM437", "ISO-8859-1", "ANSI_X3.4-1968"}) {
    const GlyphSet glyphs = GlyphsInCharset(charset);
    for (int byte = 0; byte < 256; ++byte) {
      const std::string_view glyph = glyphs[static_cast<uint8_t>(byte)];
      ASSERT_FALSE(glyph.empty()) << charset << " " << byte;
      for (const char c : glyph) {
        const auto value = static_cast<uint8_t>(c);
        EXPECT_TRUE(value >= 0x20 && value != 0x7F) << charset << " " << byte;
        if (charset == "ANSI_X3.4-1968") {
          EXPECT_LT(value, 0x80) << byte;
        }
      }
      if (byte >= 0x20 && byte < 0x7F) {
        EXPECT_EQ(glyph, std::string(1, static_cast<char>(byte))) << charset;
      }
    }
  }
}

}  // namespace
}  // namespace zonefix::platform
