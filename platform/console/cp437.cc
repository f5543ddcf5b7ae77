#include "platform/console/cp437.h"

#include <array>

namespace zonefix::platform {

namespace {

// The glyph of every code page 437 byte in UTF-8, as the PC text screen draws it; the
// control codes have their glyphs too, and 0x00 shows as a blank.
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻",  "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀",  "♪", "♫", "☼",  // 00
    "►", "◄", "↕",  "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟",  "↔", "▲", "▼",  // 10
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",",  "-", ".", "/",  // 20
    "0", "1", "2",  "3", "4", "5", "6", "7", "8", "9", ":", ";", "<",  "=", ">", "?",  // 30
    "@", "A", "B",  "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",  "M", "N", "O",  // 40
    "P", "Q", "R",  "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 50
    "`", "a", "b",  "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",  "m", "n", "o",  // 60
    "p", "q", "r",  "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}", "~", "⌂",  // 70
    "Ç", "ü", "é",  "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î",  "ì", "Ä", "Å",  // 80
    "É", "æ", "Æ",  "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£",  "¥", "₧", "ƒ",  // 90
    "á", "í", "ó",  "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼",  "¡", "«", "»",  // A0
    "░", "▒", "▓",  "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝",  "╜", "╛", "┐",  // B0
    "└", "┴", "┬",  "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠",  "═", "╬", "╧",  // C0
    "╨", "╤", "╥",  "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄",  "▌", "▐", "▀",  // D0
    "α", "ß", "Γ",  "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞",  "φ", "ε", "∩",  // E0
    "≡", "±", "≥",  "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ",  "²", "■", " ",  // F0
};

// The first and last byte of the frame's lines and corners (box drawing, "│" to "┌").
constexpr uint8_t kFirstBoxByte = 0xB3;
constexpr uint8_t kLastBoxByte = 0xDA;

// The ASCII stand-in for `byte` where the output lacks its glyph: a line or corner of a
// frame as "|", "-", "=" or "+", anything else as "?".
std::string_view AsciiStandIn(uint8_t byte) {
  switch (byte) {
    case 0xB3:  // │
    case 0xBA:  // ║
      return "|";
    case 0xC4:  // ─
      return "-";
    case 0xCD:  // ═
      return "=";
    default:
      return byte >= kFirstBoxByte && byte <= kLastBoxByte ? "+" : "?";
  }
}

// True when `bytes` hold an ASCII control character.
bool HoldsControl(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::string_view Cp437Glyph(uint8_t byte) {
  return kGlyphs[byte];
}

GlyphSet::GlyphSet() {
  for (std::size_t byte = 0; byte < kGlyphs.size(); ++byte) glyphs_[byte] = kGlyphs[byte];
}

const GlyphSet& Utf8Glyphs() {
  static const GlyphSet glyphs;
  return glyphs;
}

GlyphSet::GlyphSet(const Encoder& encode) {
  for (std::size_t byte = 0; byte < kGlyphs.size(); ++byte) {
    const std::optional<std::string> encoded = encode(kGlyphs[byte]);
    glyphs_[byte] = encoded && !encoded->empty() && !HoldsControl(*encoded)
                        ? *encoded
                        : std::string(AsciiStandIn(static_cast<uint8_t>(byte)));
  }
}

}  // namespace zonefix::platform
