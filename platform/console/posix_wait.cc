#include "platform/console/posix_wait.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace zonefix::platform {

namespace {

// Without a wake pipe a wait goes in slices, so that a signal caught just before poll()
// began is still seen soon after.
constexpr int kSliceMs = 200;

// The poll() timeout that ends at `deadline`.
int TimeoutMs(double deadline, bool sliced, const PosixSyscalls& sys) {
  if (std::isinf(deadline)) return sliced ? kSliceMs : -1;
  const double ms = std::ceil((deadline - MonotonicSeconds(sys)) * 1000);
  return static_cast<int>(std::clamp(ms, 0.0, sliced ? double{kSliceMs} : 1e9));
}

// One poll of `fd` (-1: none) for `events` and of the stop's wake pipe, at most until
// `deadline`. True when `fd` is ready, or failed in a way its next call will report.
bool PollOnce(int fd, short events, double deadline, PosixSignalStop* stop,
              const PosixSyscalls& sys) {
  const int wake = stop != nullptr ? stop->wake_fd() : -1;
  pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
  const int result = sys.poll(fds, 2, TimeoutMs(deadline, wake < 0, sys));
  if (result < 0) return errno != EINTR && errno != EAGAIN && fd >= 0;
  if (result > 0 && fds[1].revents != 0) stop->DrainWake();
  return result > 0 && fds[0].revents != 0;
}

// Before each wait and after each wake: the resume hook, then the stop check.
void Settle(PosixSignalStop* stop) {
  if (stop == nullptr) return;
  stop->RunResumeHook();
  ThrowIfStopRequested(stop);
}

}  // namespace

bool WaitReadable(int fd, double deadline, PosixSignalStop* stop, const PosixSyscalls& sys) {
  for (;;) {
    Settle(stop);
    if (PollOnce(fd, POLLIN, deadline, stop, sys)) return true;
    Settle(stop);
    if (MonotonicSeconds(sys) >= deadline) return false;
  }
}

void SleepUntil(double deadline, PosixSignalStop* stop, const PosixSyscalls& sys) {
  WaitReadable(-1, deadline, stop, sys);  // no descriptor: only the time, resumes and stops
}

bool WaitWritable(int fd, double deadline, PosixSignalStop* stop, const PosixSyscalls& sys) {
  for (;;) {
    if (stop != nullptr && stop->Pending() != 0)
      deadline = std::min(deadline, stop->WaitDeadline());
    if (PollOnce(fd, POLLOUT, deadline, stop, sys)) return true;
    if (MonotonicSeconds(sys) >= deadline) return false;
  }
}

bool ReadInto(int fd, std::string& buffer, PosixSignalStop* stop, const PosixSyscalls& sys) {
  char bytes[4096];
  ssize_t got = 0;
  // An interrupted read is made again, unless a stop came.
  while ((got = sys.read(fd, bytes, sizeof bytes)) < 0 && errno == EINTR) {
    ThrowIfStopRequested(stop);
  }
  if (got <= 0) return false;
  buffer.append(bytes, static_cast<std::size_t>(got));
  return true;
}

}  // namespace zonefix::platform
