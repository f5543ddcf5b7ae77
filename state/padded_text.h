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
    const std::size_t cut = kept < Width ? kept : Width;
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(static_cast<char>(cut));
    const __m128i blanks = _mm_set1_epi8(' ');
    // Block by block, unrolled: each byte whose index is below the cut is kept, the rest are
    // blanks (the indexes stay below 128, so a signed compare does).
    [&]<std::size_t... Block>(std::index_sequence<Block...>) {
      const auto put = [&](std::size_t at) {
        const __m128i index =
            _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                         _mm_set1_epi8(static_cast<char>(at)));
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i keep = _mm_cmplt_epi8(index, limit);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes_.data() + at),
                         _mm_or_si128(_mm_and_si128(keep, block), _mm_andnot_si128(keep, blanks)));
      };
      (put(Block * 16), ...);
    }
    (std::make_index_sequence<kBlockWidth / 16>{});
#else
    Set({text, cut});
#endif
  }
  std::string_view view() const {
    return {bytes_.data(), Width};
  }
  char* data() {
    return bytes_.data();
  }

 private:
  std::array<char, kBlockWidth> bytes_{};  // the text, then room for whole blocks
};

// Blanks the characters of the `Width`-character text at `text` from `kept` on (`kept` at
// most `Width`), in place. With SSE2 the PaddedText<Width>::kBlockWidth bytes from `text` on
// are read, and those past `Width` written back as they were.
template <std::size_t Width>
inline void BlankAfter(char* text, std::size_t kept) {
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(static_cast<char>(kept));
  const __m128i blanks = _mm_set1_epi8(' ');
  [&]<std::size_t... Block>(std::index_sequence<Block...>) {
    const auto put = [&](std::size_t at) {
      const __m128i index =
          _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                       _mm_set1_epi8(static_cast<char>(at)));
      auto* bytes = reinterpret_cast<__m128i*>(text + at);
      // A byte is blanked when its index is from `kept` up to the width.
      const __m128i blank =
          _mm_andnot_si128(_mm_cmplt_epi8(index, limit),
                           _mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(Width))));
      _mm_storeu_si128(bytes, _mm_or_si128(_mm_andnot_si128(blank, _mm_loadu_si128(bytes)),
                                           _mm_and_si128(blank, blanks)));
    };
    (put(Block * 16), ...);
  }
  (std::make_index_sequence<PaddedText<Width>::kBlockWidth / 16>{});
#else
  std::memset(text + kept, ' ', Width - kept);
#endif
}

}  // namespace zonefix
