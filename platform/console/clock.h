// The host clock: time of day advancing in ticks of 1/18.2 s, like the PC system timer.
#pragma once

#include <chrono>

namespace zonefix::platform {

inline constexpr double kTicksPerSecond = 18.2;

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
