// Code page 437, the character set of the PC text screen, shown in UTF-8.
#pragma once

#include <cstdint>
#include <string_view>

namespace zonefix::platform {

// The UTF-8 text of the glyph the PC screen shows for `byte`; never a control character.
std::string_view Cp437Glyph(uint8_t byte);

}  // namespace zonefix::platform
