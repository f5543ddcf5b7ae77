// The host clock: time of day advancing in ticks of 1/18.2 s, like the PC system timer.
#pragma once

#include <chrono>
#include <cmath>

namespace zonefix::platform {

inline constexpr double kTicksPerSecond = 18.2;

// `seconds` rounded down to a whole number of ticks.
inline double WholeTicks(double seconds) {
  return std::floor(seconds * kTicksPerSecond) / kTicksPerSecond;
}

// Seconds from `seconds` until the next tick begins, and a margin past it (half a
// millisecond) so that the next reading sees the new tick.
inline double SecondsToTickAfter(double seconds) {
  return (std::floor(seconds * kTicksPerSecond) + 1) / kTicksPerSecond - seconds + 0.0005;
}

// Seconds on a steady clock, for the spacing of frames.
inline double SteadySeconds() {
  using std::chrono::duration;
  using std::chrono::steady_clock;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Abstract so that tests can move time by hand.
class Clock {
 public:
  virtual ~Clock() = default;

  // Seconds since midnight, a whole number of ticks.
  virtual double TimeOfDay() = 0;
  // Seconds until the time of day next changes (at most one tick).
  virtual double SecondsToNextTick() = 0;
  // Waits `seconds` without using the processor (a stop signal may end it early).
  virtual void Sleep(double seconds) = 0;
};

}  // namespace zonefix::platform
