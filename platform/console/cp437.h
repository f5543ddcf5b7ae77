// Code page 437, the character set of the PC text screen, shown in UTF-8 or in the character
// set of the output.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zonefix::platform {

// The UTF-8 text of the glyph the PC screen shows for `byte`; never a control character.
std::string_view Cp437Glyph(uint8_t byte);

// True for the bytes whose glyph is a blank: the space and 0.
inline bool BlankGlyph(uint8_t byte) {
  return byte == ' ' || byte == 0;
}

// What an output shows for each code page 437 byte: the glyphs in UTF-8, or in another
// character set. Never a control character.
class GlyphSet {
 public:
  // Converts a glyph, given in UTF-8, to a character set: its bytes there, or nothing where
  // the set has no such glyph.
  using Encoder = std::function<std::optional<std::string>(std::string_view utf8)>;

  // Every glyph in UTF-8.
  GlyphSet();
  // Every glyph as `encode` gives it; where it gives nothing, or a control character, the
  // lines and corners of a frame stand as ASCII ("|", "-", "=", "+") and other glyphs as "?".
  explicit GlyphSet(const Encoder& encode);

  std::string_view operator[](uint8_t byte) const { return glyphs_[byte]; }

 private:
  std::array<std::string, 256> glyphs_;
};

// The glyphs in UTF-8, built once.
const GlyphSet& Utf8Glyphs();

}  // namespace zonefix::platform
