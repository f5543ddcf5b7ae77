// Turns the bytes a terminal sends for keys into PC keystrokes.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/console/keyboard.h"

namespace zonefix::platform {

struct DecodedKey {
  std::size_t consumed = 0;      // bytes used; 0 when they begin an unfinished sequence
  std::optional<KeyStroke> key;  // the keystroke, or none for a sequence swallowed whole
};

// Decodes the first keystroke in `bytes`. While a sequence is unfinished it consumes
// nothing, unless `complete` says no more bytes are coming: then a lone ESC is the Escape
// key and an unfinished sequence is swallowed.
DecodedKey DecodeKey(std::string_view bytes, bool complete);

}  // namespace zonefix::platform
