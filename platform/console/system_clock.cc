/*
 * Rounds the local wall clock down to whole ticks, measures the wait to the next one, and sleeps
 * through the shared interruptible wait.
 */
#include "platform/console/system_clock.h"

#include <cmath>
#include <ctime>

#include "platform/console/interruptible_wait.h"

namespace zonefix::platform {

namespace {

// Waiting this much past a tick makes sure the next reading sees the new tick.
constexpr double kTickMargin = 0.0005;

}  // namespace

// Drops back to 0 at local midnight, so a later reading can be smaller.
double LocalSecondsSinceMidnight() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(now.tv_nsec) / 1e9;
}

double SystemClock::TimeOfDay() {
  return std::floor(LocalSecondsSinceMidnight() * kTicksPerSecond) / kTicksPerSecond;
}

double SystemClock::SecondsToNextTick() {
  const double now = LocalSecondsSinceMidnight();
  // At 1.0 s, floor(18.2) + 1 gives tick 19, due at 1.0440 s: a wait of 0.0445 s with the margin.
  const double next = (std::floor(now * kTicksPerSecond) + 1) / kTicksPerSecond;
  return next - now + kTickMargin;
}

void SystemClock::Sleep(double seconds) {
  SleepSeconds(seconds, stop_);
}

}  // namespace zonefix::platform
