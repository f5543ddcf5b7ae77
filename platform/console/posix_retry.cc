/*
 * Repeats single reads or writes through short counts and interruptions, and reads the monotonic
 * clock as fractional seconds.
 */
#include "platform/console/posix_retry.h"

#include <unistd.h>

#include <cerrno>

namespace zonefix::platform {

double MonotonicSeconds(const PosixSyscalls& sys) {
  timespec now{};
  sys.clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

ssize_t RetryTransfer(const std::function<ssize_t(size_t offset, size_t left)>& step, size_t count,
                      bool whole, const std::function<bool()>& go_on) {
  size_t moved = 0;
  while (moved < count) {
    const ssize_t got = step(moved, count - moved);
    if (got > 0) {
      moved += static_cast<size_t>(got);
      if (!whole) break;
      continue;
    }
    // errno means something only after a negative result, so a zero result ends the loop without
    // asking go_on.
    if (got < 0 && errno == EINTR && go_on()) continue;
    // A failure after 3 of 10 bytes gives 3, not -1, so bytes already moved are still counted.
    if (moved == 0) return got < 0 ? -1 : 0;
    break;
  }
  return static_cast<ssize_t>(moved);
}

}  // namespace zonefix::platform
