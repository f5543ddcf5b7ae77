// Waits on descriptors and time, to absolute deadlines on the monotonic clock, that a stop
// signal cuts short.
#pragma once

#include <string>

#include "platform/console/posix_signal_stop.h"
#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

// Waits until `fd` has input or has ended, or until `deadline` (monotonic seconds); true
// when it has. A pending stop throws StopSignalled, a resume after a job stop runs the
// resume hook, and other signals are waited out. `stop` may be null.
bool WaitReadable(int fd, double deadline, PosixSignalStop* stop, const PosixSyscalls& sys);

// Sleeps until `deadline` (monotonic seconds), on the same terms as WaitReadable.
void SleepUntil(double deadline, PosixSignalStop* stop, const PosixSyscalls& sys);

// Waits until `fd` takes output; true when it does, false once `deadline` (monotonic seconds)
// has passed, or with a stop pending the stop's wait deadline, whichever is first: past it the
// descriptor is still asked once, without waiting. Nothing is thrown; `stop` may be null.
bool WaitWritable(int fd, double deadline, PosixSignalStop* stop, const PosixSyscalls& sys);

// Appends to `buffer` what one read of `fd` gives; false at the end of the input or on an
// error, after which the input counts as ended. An interrupted read with a stop pending
// throws StopSignalled.
bool ReadInto(int fd, std::string& buffer, PosixSignalStop* stop, const PosixSyscalls& sys);

}  // namespace zonefix::platform
