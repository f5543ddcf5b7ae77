// Test double of the clock: time moves only when a test (or the fake keyboard) moves it.
#pragma once

#include <cmath>

#include "platform/console/clock.h"

namespace zonefix::testing {

class FakeClock : public platform::Clock {
 public:
  // Time of day, rounded down to a whole tick as the PC timer gives it.
  double TimeOfDay() override {
    ++readings;
    return TickCount() / platform::kTicksPerSecond;
  }
  double SecondsToNextTick() override {
    return (TickCount() + 1) / platform::kTicksPerSecond - now;
  }
  // Moves the clock on by `seconds`, as a real sleep would.
  void Sleep(double seconds) override {
    ++sleeps;
    now += seconds;
  }
  // Moves the clock forward by one tick.
  void Tick() { now += 1.0 / platform::kTicksPerSecond; }

  // Whole ticks since midnight; a time a rounding error short of a tick counts as that tick,
  // so that waiting SecondsToNextTick always reaches the next tick.
  double TickCount() const { return std::floor(now * platform::kTicksPerSecond + 1e-6); }

  double now = 1000.0;  // seconds since midnight
  long readings = 0;    // how often the time was read
  long sleeps = 0;      // how often Sleep was called
};

}  // namespace zonefix::testing
