// Test double of the clock: time moves only when a test (or the fake keyboard) moves it.
#pragma once

#include <cmath>

#include "platform/clock.h"

namespace zonefix::testing {

class FakeClock : public platform::Clock {
 public:
  // Time of day, rounded down to a whole tick as the PC timer gives it.
  double TimeOfDay() override {
    ++readings;
    return std::floor(now * platform::kTicksPerSecond) / platform::kTicksPerSecond;
  }
  double SecondsToNextTick() override {
    const double next =
        (std::floor(now * platform::kTicksPerSecond) + 1) / platform::kTicksPerSecond;
    return next - now;
  }
  // Moves the clock forward by one tick.
  void Tick() { now += 1.0 / platform::kTicksPerSecond; }

  double now = 1000.0;  // seconds since midnight
  long readings = 0;    // how often the time was read
};

}  // namespace zonefix::testing
