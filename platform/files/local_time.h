// The local calendar time of a moment, on either host.
#pragma once

#include <chrono>
#include <ctime>

namespace zonefix::platform {

// The broken-down local time of `now`.
inline std::tm LocalTimeOf(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  return local;
}

}  // namespace zonefix::platform
