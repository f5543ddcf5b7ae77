// A text of a fixed width in a fixed array, for values set once per record without allocation.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zonefix {

// A text of exactly `Width` characters in a fixed array: set to a text followed by blanks,
// cut at the width (PadOrCut without an allocation). Starts as `Width` blanks.
template <std::size_t Width>
class PaddedText {
 public:
  PaddedText() { bytes_.fill(' '); }
  // Sets the characters to `text`, padded or cut.
  void Set(std::string_view text) {
    const std::size_t kept = text.size() < Width ? text.size() : Width;
    if (kept != 0) std::memcpy(bytes_.data(), text.data(), kept);
    std::memset(bytes_.data() + kept, ' ', Width - kept);
  }
  // Sets the characters to the first `kept` (at most `Width`) of `text`, padded; all `Width`
  // bytes from `text` on must be readable. Branch-free in whole words, for a text that
  // stands in a larger buffer.
  void SetFromReadable(const char* text, std::size_t kept) {
    constexpr std::size_t kWord = sizeof(uint64_t);
    static_assert(Width >= kWord);
    if constexpr (std::endian::native != std::endian::little) {
      Set({text, kept < Width ? kept : Width});
      return;
    }
    const auto put = [&](std::size_t at) {
      uint64_t word = 0;
      std::memcpy(&word, text + at, kWord);
      // Bytes at or past `kept` become blanks: a mask of the bytes to keep, lowest first.
      const std::size_t keep = kept > at ? (kept - at < kWord ? kept - at : kWord) : 0;
      const uint64_t mask = keep == kWord ? ~uint64_t{0} : (uint64_t{1} << (keep * 8)) - 1;
      word = (word & mask) | (0x2020202020202020ull & ~mask);
      std::memcpy(bytes_.data() + at, &word, kWord);
    };
    for (std::size_t at = 0; at + kWord <= Width; at += kWord) put(at);
    if (Width % kWord != 0) put(Width - kWord);
  }
  std::string_view view() const { return {bytes_.data(), Width}; }
  char* data() { return bytes_.data(); }

 private:
  std::array<char, Width> bytes_{};
};

}  // namespace zonefix
