// The host clock: time of day advancing in ticks of 1/18.2 s, like the PC system timer.
#pragma once

namespace zonefix::platform {

inline constexpr double kTicksPerSecond = 18.2;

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
