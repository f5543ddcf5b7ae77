// The real clock on Windows: local time of day in whole ticks of 1/18.2 s.
#pragma once

#include "platform/console/clock.h"
#include "platform/console/stop_signal.h"
#include "platform/console/windows_wait.h"

namespace zonefix::platform {

// Local seconds since midnight (localtime_s), with the fraction of the current second.
double WindowsLocalSecondsSinceMidnight();

class WindowsClock : public Clock {
 public:
  // A sleep also watches `stop_event` and ends with StopSignalled for a pending stop; both
  // may be null.
  WindowsClock(StopSignal* stop, void* stop_event) : stop_(stop), stop_event_(stop_event) {}

  double TimeOfDay() override { return WholeTicks(WindowsLocalSecondsSinceMidnight()); }
  double SecondsToNextTick() override {
    return SecondsToTickAfter(WindowsLocalSecondsSinceMidnight());
  }
  void Sleep(double seconds) override { SleepOrStop(seconds, stop_, stop_event_); }

 private:
  StopSignal* stop_;
  void* stop_event_;
};

}  // namespace zonefix::platform
