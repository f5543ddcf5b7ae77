/*
 * Builds the shared texts byte by byte, so that one code page 437 byte stays one character until
 * Utf8FromCp437 widens it.
 */
#include "state/text.h"

#include "platform/console/cp437.h"

namespace zonefix {

Text NumberText(int32_t value) {
  // Widen first so that the most negative value keeps its magnitude.
  const int64_t wide = value;
  return (wide < 0 ? "-" : " ") + std::to_string(wide < 0 ? -wide : wide);
}

Text CounterText(int32_t value) {
  return std::to_string(value);
}

Text Blanks(std::size_t count) {
  return Text(count, ' ');
}

Text PadOrCut(std::string_view text, std::size_t width) {
  Text result;
  PadOrCutInto(result, text, width);
  return result;
}

void PadOrCutInto(Text& result, std::string_view text, std::size_t width) {
  // The cut comes first, so resize can only add blanks: "ABC" at width 5 gains two.
  result.assign(text.substr(0, width));
  result.resize(width, ' ');
}

Text UpperCase(std::string_view text) {
  Text result(text);
  for (char& c : result) {
    // A plain range test keeps bytes above 127 as they are, whatever the locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

Text TrimTrailingBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return Text(text.substr(0, end));
}

Text WithNul(std::string_view name) {
  Text result(name);
  result.push_back(kNul);
  return result;
}

std::string Utf8FromCp437(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  // Without the cast, bytes above 127 would be negative where char is signed.
  for (const char c : text) utf8 += platform::Cp437Glyph(static_cast<uint8_t>(c));
  return utf8;
}

}  // namespace zonefix
