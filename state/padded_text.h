// A text of a fixed width in a fixed array, for values set once per record without allocation.
#pragma once

#include <array>
#include <cstddef>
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
  std::string_view view() const { return {bytes_.data(), Width}; }
  char* data() { return bytes_.data(); }

 private:
  std::array<char, Width> bytes_{};
};

}  // namespace zonefix
