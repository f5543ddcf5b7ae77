/*
 * Reads the precise UTC time and splits it, since localtime_s takes whole seconds only: the
 * fraction goes round the conversion and is added last.
 */
#include "platform/console/windows_clock.h"

#include <cstdint>
#include <ctime>

#include "platform/files/windows_api.h"

namespace zonefix::platform {

// 100-ns intervals from 1601-01-01, where FILETIME counts from, to 1970-01-01.
constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ULL;

double WindowsLocalSecondsSinceMidnight() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  const uint64_t ticks =
      ((uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) - kUnixEpochInFileTime;
  const auto seconds = static_cast<time_t>(ticks / 10000000ULL);
  const double fraction = static_cast<double>(ticks % 10000000ULL) / 1e7;
  tm local{};
  localtime_s(&local, &seconds);
  // 13:00:05 with a remainder of 2500000 intervals gives 46805.25.
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

}  // namespace zonefix::platform
