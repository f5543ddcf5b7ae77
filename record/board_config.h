// The layout of the board configuration RODEDEZU.DAT as the update reads it: its first
// bytes and the two length-prefixed fields taken from them. Positions are 1-based and name a
// field's length byte; its text area follows it.
#pragma once

#include <cstdint>

namespace zonefix {

// The configuration file's name.
inline constexpr const char* kConfigFileName = "RODEDEZU.DAT";

// Bytes of the configuration that are read.
inline constexpr int16_t kConfigBytes = 256;
// The board's name.
inline constexpr int16_t kSystemNamePosition = 65;
inline constexpr int16_t kSystemNameMaximum = 30;
// The data directory that holds ALLUSERS.DAT, ended by its backslash.
inline constexpr int16_t kDataDirectoryPosition = 164;
inline constexpr int16_t kDataDirectoryMaximum = 60;

}  // namespace zonefix
