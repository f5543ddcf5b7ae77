// The real clock: local time of day in whole ticks of 1/18.2 s.
#pragma once

#include "platform/console/clock.h"
#include "platform/console/stop_signal.h"

namespace zonefix::platform {

class SystemClock : public Clock {
 public:
  // A stop pending when a sleep is interrupted ends it with StopSignalled.
  explicit SystemClock(StopSignal* stop) : stop_(stop) {}

  double TimeOfDay() override;
  double SecondsToNextTick() override;
  void Sleep(double seconds) override;

 private:
  StopSignal* stop_;  // may be null
};

// Local seconds since midnight, with the fraction of the current second.
double LocalSecondsSinceMidnight();

}  // namespace zonefix::platform
