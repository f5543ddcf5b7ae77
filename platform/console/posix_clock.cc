/*
 * Takes the time of day from the wall clock but times sleeps on the monotonic one.
 */
#include "platform/console/posix_clock.h"

#include <ctime>

#include "platform/console/posix_wait.h"

namespace zonefix::platform {

double PosixClock::LocalSecondsSinceMidnight() const {
  timespec now{};
  sys_.clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  // Half a second past 01:02:03 gives 3600 + 120 + 3 + 0.5 = 3723.5.
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(now.tv_nsec) / 1e9;
}

void PosixClock::Sleep(double seconds) {
  if (seconds <= 0) return;
  SleepUntil(MonotonicSeconds(sys_) + seconds, stop_, sys_);
}

}  // namespace zonefix::platform
