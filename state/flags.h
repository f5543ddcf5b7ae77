// The program's two flag values; every flag holds one of them and is tested against TRUE.
#pragma once

#include <cstdint>

namespace zonefix {

inline constexpr int16_t FALSE = 0;
inline constexpr int16_t TRUE = static_cast<int16_t>(~FALSE);  // -1

}  // namespace zonefix
