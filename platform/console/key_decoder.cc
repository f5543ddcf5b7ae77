#include "platform/console/key_decoder.h"

#include <cstdint>

namespace zonefix::platform {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr KeyStroke kEscapeKey{kEsc, kScanEscape};

DecodedKey Swallowed(std::size_t consumed) {
  return {consumed, std::nullopt};
}

// The key without a character of scan code `scan`; for 0 (no key) the sequence is swallowed.
DecodedKey Special(std::size_t consumed, uint8_t scan) {
  if (scan == 0) return Swallowed(consumed);
  return {consumed, KeyStroke{0, scan}};
}

// A single byte that is not ESC: its character, with the PC scan code of the few keys the
// terminal sends as control codes.
KeyStroke PlainKey(uint8_t byte) {
  switch (byte) {
    case 0x0D:
      return {13, kScanEnter};
    case 0x08:
    case 0x7F:
      return {8, kScanBackspace};
    case 0x09:
      return {9, kScanTab};
    default:
      return {byte, 0};
  }
}

// The keys named by the final byte of a CSI or SS3 sequence.
constexpr ScanRange kLetterKeys[] = {{'A', kScanUp},   {'B', kScanDown}, {'C', kScanRight},
                                     {'D', kScanLeft}, {'H', kScanHome}, {'F', kScanEnd},
                                     {'P', kScanF1, 4}};

// The keys named by the number of a "CSI number ~" sequence (F1-F5 from 11, F6-F10 from 17).
constexpr ScanRange kNumberKeys[] = {{1, kScanHome},       {2, kScanInsert}, {3, kScanDelete},
                                     {4, kScanEnd},        {5, kScanPageUp}, {6, kScanPageDown},
                                     {7, kScanHome},       {8, kScanEnd},    {11, kScanF1, 5},
                                     {17, kScanF1 + 5, 5}, {23, kScanF11, 2}};

// The keys the Linux console sends as ESC [ [ and a letter: F1-F5.
constexpr ScanRange kLinuxConsoleKeys[] = {{'A', kScanF1, 5}};

// ESC [ ...: parameters, intermediates and a final byte.
DecodedKey DecodeCsi(std::string_view bytes, bool complete) {
  std::size_t at = 2;
  if (at < bytes.size() && bytes[at] == '[') {  // the Linux console's F1-F5
    if (bytes.size() < 4) return complete ? Swallowed(bytes.size()) : DecodedKey{};
    return Special(4, ScanOf(kLinuxConsoleKeys, bytes[3]));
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
  if (final == '~') return Special(consumed, ScanOf(kNumberKeys, number));
  if (final == 'Z') return Special(consumed, kScanTab);  // Shift+Tab
  return Special(consumed, ScanOf(kLetterKeys, final));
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
  if (bytes.size() == 1) return complete ? DecodedKey{1, kEscapeKey} : DecodedKey{};
  const char second = bytes[1];
  if (second == '[') return DecodeCsi(bytes, complete);
  if (second == 'O') {
    if (bytes.size() < 3) return complete ? Swallowed(bytes.size()) : DecodedKey{};
    return Special(3, ScanOf(kLetterKeys, bytes[2]));
  }
  if (second == static_cast<char>(kEsc)) return {1, kEscapeKey};  // Escape, then more
  return Swallowed(2);                                            // Alt with a key
}

}  // namespace zonefix::platform
