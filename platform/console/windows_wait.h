// Waits on Windows handles and time that a stop request cuts short: each wait also watches
// the stop event, in place of the interrupted system calls POSIX uses.
#pragma once

#include "platform/console/stop_signal.h"

namespace zonefix::platform {

// Waits up to `seconds` (below 0: without limit) until `handle` is signalled; true when it
// is. A pending stop (its event set, or Pending() for a stop without an event) throws
// StopSignalled. `stop` and `stop_event` may be null.
bool WaitForHandleOrStop(void* handle, double seconds, StopSignal* stop, void* stop_event);

// Sleeps `seconds`, ending early only by throwing StopSignalled for a pending stop.
void SleepOrStop(double seconds, StopSignal* stop, void* stop_event);

}  // namespace zonefix::platform
