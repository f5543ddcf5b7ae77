// The PC timer's tick arithmetic on a host's local seconds since midnight, for every clock.
#pragma once

#include <cmath>

#include "platform/console/clock.h"

namespace zonefix::platform {

// Waiting this much past a tick makes sure the next reading sees the new tick.
inline constexpr double kTickMargin = 0.0005;

// `seconds` rounded down to a whole number of ticks.
inline double WholeTicks(double seconds) {
  return std::floor(seconds * kTicksPerSecond) / kTicksPerSecond;
}

// Seconds from `seconds` until the next tick begins, and the margin past it.
inline double SecondsToTickAfter(double seconds) {
  const double next = (std::floor(seconds * kTicksPerSecond) + 1) / kTicksPerSecond;
  return next - seconds + kTickMargin;
}

}  // namespace zonefix::platform
