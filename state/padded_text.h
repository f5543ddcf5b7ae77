// A text of a fixed width in a fixed array, for values set once per record without allocation.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zonefix {

// Copies the `Bytes` bytes at `in` (a multiple of 16) to `out`, each byte whose index is from
// `from` up to `to` (both at most `Bytes`, which stays below 128) made a blank; `in` may be
// `out`. Branch-free in whole blocks.
// Shaped for speed (SSE2 where the target has it): see the Budgets of ARCHITECTURE.md.
template <std::size_t Bytes>
inline void CopyBlankingRange(const char* in, char* out, std::size_t from, std::size_t to) {
  static_assert(Bytes % 16 == 0 && Bytes < 128);
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi8(static_cast<char>(from));
  const __m128i high = _mm_set1_epi8(static_cast<char>(to));
  const __m128i blanks = _mm_set1_epi8(' ');
  // Block by block, unrolled (the indexes stay below 128, so a signed compare does).
  [&]<std::size_t... Block>(std::index_sequence<Block...>) {
    const auto put = [&](std::size_t at) {
      const __m128i index =
          _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                       _mm_set1_epi8(static_cast<char>(at)));
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
      const __m128i blank =
          _mm_andnot_si128(_mm_cmplt_epi8(index, low), _mm_cmplt_epi8(index, high));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                       _mm_or_si128(_mm_andnot_si128(blank, block), _mm_and_si128(blank, blanks)));
    };
    (put(Block * 16), ...);
  }
  (std::make_index_sequence<Bytes / 16>{});
#else
  if (in != out) std::memcpy(out, in, Bytes);
  if (from < to) std::memset(out + from, ' ', to - from);
#endif
}

// A text of exactly `Width` characters in a fixed array: set to a text followed by blanks,
// cut at the width (PadOrCut without an allocation). Starts as `Width` blanks.
template <std::size_t Width>
class PaddedText {
 public:
  // The bytes SetFromReadable reads and writes: `Width` rounded up to whole 16-byte blocks.
  static constexpr std::size_t kBlockWidth = (Width + 15) / 16 * 16;

  PaddedText() { bytes_.fill(' '); }
  // Sets the characters to `text`, padded or cut.
  void Set(std::string_view text) {
    const std::size_t kept = text.size() < Width ? text.size() : Width;
    if (kept != 0) std::memcpy(bytes_.data(), text.data(), kept);
    std::memset(bytes_.data() + kept, ' ', Width - kept);
  }
  // Sets the characters to the first `kept` of `text`, padded or cut; kBlockWidth bytes from
  // `text` on must be readable. Branch-free in whole blocks, for a text that stands in a
  // larger buffer.
  void SetFromReadable(const char* text, std::size_t kept) {
    CopyBlankingRange<kBlockWidth>(text, bytes_.data(), kept < Width ? kept : Width, kBlockWidth);
  }
  std::string_view view() const { return {bytes_.data(), Width}; }
  char* data() { return bytes_.data(); }

 private:
  std::array<char, kBlockWidth> bytes_{};  // the text, then room for whole blocks
};

// Blanks the characters of the `Width`-character text at `text` from `kept` on (`kept` at
// most `Width`), in place. With SSE2 the PaddedText<Width>::kBlockWidth bytes from `text` on
// are read, and those past `Width` written back as they were.
template <std::size_t Width>
inline void BlankAfter(char* text, std::size_t kept) {
  CopyBlankingRange<PaddedText<Width>::kBlockWidth>(text, text, kept, Width);
}

}  // namespace zonefix
