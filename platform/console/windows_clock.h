// The real clock on Windows: local time of day in whole ticks of 1/18.2 s.
#pragma once

#include "platform/console/clock.h"
#include "platform/console/stop_signal.h"

namespace zonefix::platform {

class WindowsClock : public Clock {
 public:
  // A sleep also watches `stop_event` and ends with StopSignalled for a pending stop; both
  // may be null.
  WindowsClock(StopSignal* stop, void* stop_event) : stop_(stop), stop_event_(stop_event) {}

  double TimeOfDay() override;
  double SecondsToNextTick() override;
  void Sleep(double seconds) override;

 private:
  StopSignal* stop_;
  void* stop_event_;
};

// Local seconds since midnight (localtime_s), with the fraction of the current second.
double WindowsLocalSecondsSinceMidnight();

}  // namespace zonefix::platform
