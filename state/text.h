// Counted code page 437 byte texts, the number-to-text rule and the other text helpers every
// layer shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zonefix {

// A counted byte string in code page 437; bytes are never interpreted as UTF-8.
using Text = std::string;

// The character with code 0 that ends every name handed to a DOS service.
inline constexpr char kNul = '\0';
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kEscape = '\x1b';

// Decimal text with one blank where a minus sign would stand: 258 -> " 258", -5 -> "-5".
Text NumberText(int32_t value);

// Decimal digits with no sign and no blank: the counters of the working screen.
Text CounterText(int32_t value);

// A text of `count` blanks (code 32).
Text Blanks(std::size_t count);

// `text` followed by blanks, cut to exactly `width` characters.
Text PadOrCut(std::string_view text, std::size_t width);

// Sets `result` to PadOrCut(text, width) within the room `result` already has, so that a text
// set again and again to the same width is allocated only once.
void PadOrCutInto(Text& result, std::string_view text, std::size_t width);

// Letters a to z turned into capitals; every other byte kept.
Text UpperCase(std::string_view text);

// `text` without its trailing blanks (code 32 only).
Text TrimTrailingBlanks(std::string_view text);

// `text` in code page 437 as UTF-8, each byte as the glyph the PC screen shows for it.
std::string Utf8FromCp437(std::string_view text);

// `name` followed by the terminating character of code 0.
Text WithNul(std::string_view name);

}  // namespace zonefix
