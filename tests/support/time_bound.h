// The bounds the unit tests put on waits that must not hang, stretched for a slower build.
#pragma once

namespace zonefix::testing {

// How much longer a wait may take in this build (ZONEFIX_TIME_FACTOR: the sanitizer's and the
// Windows build's run slower).
inline constexpr double kTimeFactor = ZONEFIX_TIME_FACTOR;

// A bound of `seconds` on a wait that must not hang, in this build.
inline constexpr double HangBound(double seconds) {
  return seconds * kTimeFactor;
}

}  // namespace zonefix::testing
