// The real clock: local time of day in whole ticks of 1/18.2 s.
#pragma once

#include "platform/console/clock.h"
#include "platform/console/posix_signal_stop.h"
#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

class PosixClock : public Clock {
 public:
  // A stop pending during a sleep ends it with StopSignalled.
  explicit PosixClock(PosixSignalStop* stop, const PosixSyscalls& sys = RealPosixSyscalls())
      : sys_(sys), stop_(stop) {}

  double TimeOfDay() override { return WholeTicks(LocalSecondsSinceMidnight()); }
  double SecondsToNextTick() override { return SecondsToTickAfter(LocalSecondsSinceMidnight()); }
  // Sleeps to a deadline on the monotonic clock, so that signals cannot stretch it.
  void Sleep(double seconds) override;

 private:
  // Local seconds since midnight, with the fraction of the current second.
  double LocalSecondsSinceMidnight() const;

  const PosixSyscalls& sys_;
  PosixSignalStop* stop_;  // may be null
};

}  // namespace zonefix::platform
