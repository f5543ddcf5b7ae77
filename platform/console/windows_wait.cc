#include "platform/console/windows_wait.h"

#include <cmath>

#include "platform/console/clock.h"
#include "platform/files/windows_api.h"

namespace zonefix::platform {

namespace {

// Without a stop event, a wait goes in slices so that a stop is still seen soon.
constexpr DWORD kSliceMs = 200;

// Milliseconds left until `deadline`, rounded up; INFINITE for a wait without limit.
DWORD MillisecondsUntil(double deadline, bool limited) {
  if (!limited) return INFINITE;
  const double left = deadline - SteadySeconds();
  return left > 0 ? static_cast<DWORD>(std::ceil(left * 1000)) : 0;
}

}  // namespace

bool WaitForHandleOrStop(void* handle, double seconds, StopSignal* stop, void* stop_event) {
  const bool limited = seconds >= 0;
  const double deadline = SteadySeconds() + seconds;
  for (;;) {
    ThrowIfStopRequested(stop);
    HANDLE handles[2];
    DWORD count = 0;
    if (handle != nullptr) handles[count++] = handle;
    if (stop_event != nullptr) handles[count++] = stop_event;
    DWORD timeout = MillisecondsUntil(deadline, limited);
    if (stop_event == nullptr && timeout > kSliceMs) timeout = kSliceMs;
    const DWORD result = count == 0 ? (::Sleep(timeout), WAIT_TIMEOUT)
                                    : ::WaitForMultipleObjects(count, handles, FALSE, timeout);
    if (handle != nullptr && result == WAIT_OBJECT_0) return true;
    if (result == WAIT_FAILED) return true;  // let the read report the fault
    ThrowIfStopRequested(stop);
    // The event set with nothing pending to throw: watch the clock alone from here on.
    if (result == WAIT_OBJECT_0 + count - 1 && stop_event != nullptr) stop_event = nullptr;
    if (result == WAIT_TIMEOUT && limited && SteadySeconds() >= deadline) return false;
  }
}

void SleepOrStop(double seconds, StopSignal* stop, void* stop_event) {
  if (seconds <= 0) return;
  WaitForHandleOrStop(nullptr, seconds, stop, stop_event);
}

}  // namespace zonefix::platform
