#include "platform/console/key_decoder.h"

#include <cstdint>

namespace zonefix::platform {

namespace {

constexpr uint8_t kEsc = 0x1B;

// PC scan codes of the keys without a character.
constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79,
                  kPageUp = 73, kPageDown = 81, kInsert = 82, kDelete = 83, kF1 = 59, kF11 = 133,
                  kF12 = 134, kTab = 15;

DecodedKey Special(std::size_t consumed, uint8_t scan) {
  return {consumed, KeyStroke{0, scan}};
}

DecodedKey Swallowed(std::size_t consumed) {
  return {consumed, std::nullopt};
}

// A single byte that is not ESC: its character, with the PC scan code of the few keys the
// terminal sends as control codes.
KeyStroke PlainKey(uint8_t byte) {
  switch (byte) {
    case 0x0D:
      return {13, 28};  // Enter
    case 0x08:
    case 0x7F:
      return {8, 14};  // Backspace
    case 0x09:
      return {9, 15};  // Tab
    default:
      return {byte, 0};
  }
}

// Scan code of the key named by the final byte of a CSI or SS3 sequence, or 0.
uint8_t ScanOfLetter(char letter) {
  switch (letter) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<uint8_t>(kF1 + (letter - 'P'));
    default:
      return 0;
  }
}

// Scan code of the key named by the number of a "CSI number ~" sequence, or 0.
uint8_t ScanOfNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kInsert;
    case 3:
      return kDelete;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPageUp;
    case 6:
      return kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint8_t>(kF1 + (number - 11));  // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint8_t>(kF1 + 5 + (number - 17));  // F6-F10
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      return 0;
  }
}

// ESC [ ...: parameters, intermediates and a final byte.
DecodedKey DecodeCsi(std::string_view bytes, bool complete) {
  std::size_t at = 2;
  if (at < bytes.size() && bytes[at] == '[') {
    // The Linux console sends F1-F5 as ESC [ [ A to ESC [ [ E.
    if (bytes.size() < 4) return complete ? Swallowed(bytes.size()) : DecodedKey{};
    const char letter = bytes[3];
    if (letter >= 'A' && letter <= 'E') return Special(4, static_cast<uint8_t>(kF1 + letter - 'A'));
    return Swallowed(4);
  }
  int number = 0;
  bool first_parameter = true;
  while (at < bytes.size() && bytes[at] >= 0x30 && bytes[at] <= 0x3F) {
    if (bytes[at] == ';') first_parameter = false;
    if (first_parameter && bytes[at] >= '0' && bytes[at] <= '9' && number < 1000) {
      number = number * 10 + (bytes[at] - '0');
    }
    ++at;
  }
  while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
  if (at == bytes.size()) return complete ? Swallowed(at) : DecodedKey{};
  const char final = bytes[at];
  if (final < 0x40 || final > 0x7E) return Swallowed(at);  // broken off; the rest is a new key
  const std::size_t consumed = at + 1;
  uint8_t scan = 0;
  if (final == '~') {
    scan = ScanOfNumber(number);
  } else if (final == 'Z') {
    scan = kTab;  // Shift+Tab
  } else {
    scan = ScanOfLetter(final);
  }
  return scan != 0 ? Special(consumed, scan) : Swallowed(consumed);
}

// The length of the UTF-8 sequence a lead byte starts.
std::size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

DecodedKey DecodeKey(std::string_view bytes, bool complete) {
  if (bytes.empty()) return {};
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead >= 0x80) {
    // A character outside ASCII has no key of its own here: swallow its bytes.
    const std::size_t length = Utf8Length(lead);
    std::size_t have = 1;
    while (have < length && have < bytes.size() &&
           (static_cast<uint8_t>(bytes[have]) & 0xC0) == 0x80) {
      ++have;
    }
    if (have < length && have == bytes.size() && !complete) return {};
    return Swallowed(have);
  }
  if (lead != kEsc) return {1, PlainKey(lead)};
  if (bytes.size() == 1) return complete ? DecodedKey{1, KeyStroke{kEsc, 1}} : DecodedKey{};
  const char second = bytes[1];
  if (second == '[') return DecodeCsi(bytes, complete);
  if (second == 'O') {
    if (bytes.size() < 3) return complete ? Swallowed(bytes.size()) : DecodedKey{};
    const uint8_t scan = ScanOfLetter(bytes[2]);
    return scan != 0 ? Special(3, scan) : Swallowed(3);
  }
  if (second == static_cast<char>(kEsc)) return {1, KeyStroke{kEsc, 1}};  // Escape, then more
  return Swallowed(2);                                                    // Alt with a key
}

}  // namespace zonefix::platform
