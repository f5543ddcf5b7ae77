// The one retry loop around the POSIX console's transfers, and its monotonic clock, over the
// host's table of system calls (platform/files/posix_syscalls.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

// Seconds on the monotonic clock of `sys`, for absolute deadlines.
double MonotonicSeconds(const PosixSyscalls& sys);

// The one retry loop of the console's transfers. Calls `step(offset, left)` (one read or
// write of the bytes from `offset` on) until `count` bytes have moved (`whole`) or one call
// has moved some (not `whole`). After EINTR it asks `go_on`, which may throw; false gives
// up. Gives the bytes moved, or -1 with errno set when nothing moved and the call failed.
ssize_t RetryTransfer(const std::function<ssize_t(size_t offset, size_t left)>& step, size_t count,
                      bool whole, const std::function<bool()>& go_on);

}  // namespace zonefix::platform
