// Waits on descriptors and time that a stop signal cuts short.
#pragma once

#include <cstddef>
#include <string>

#include "platform/console/stop_signal.h"

namespace zonefix::platform {

// Seconds on a steady clock, for deadlines and the spacing of frames.
double SteadySeconds();

// Waits up to `seconds` (below 0: without limit) until `fd` has input or has ended; true
// when it has. A signal that leaves a stop pending throws StopSignalled; others are waited out.
bool WaitReadable(int fd, double seconds, StopSignal* stop);

// Sleeps `seconds`, ending early only by throwing StopSignalled for a pending stop.
void SleepSeconds(double seconds, StopSignal* stop);

// Appends to `buffer` what one read of `fd` gives; false at the end of the input or on an
// error, after which the input counts as ended.
bool ReadInto(int fd, std::string& buffer, StopSignal* stop);

}  // namespace zonefix::platform
