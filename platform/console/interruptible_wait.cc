#include "platform/console/interruptible_wait.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>

namespace zonefix::platform {

namespace {

constexpr int kUnlimitedSliceMs = 200;

// After an interruption: throws when a stop is pending, otherwise the caller goes on.
void ThrowIfStopped(StopSignal* stop) {
  if (stop == nullptr) return;
  if (const int signal = stop->Pending(); signal != 0) throw StopSignalled{signal};
}

}  // namespace

double SteadySeconds() {
  using std::chrono::duration;
  using std::chrono::steady_clock;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool WaitReadable(int fd, double seconds, StopSignal* stop) {
  const double deadline = SteadySeconds() + seconds;
  for (;;) {
    // A wait without limit goes in slices, so that a signal caught just before poll()
    // began is still seen soon after.
    int timeoutMs = kUnlimitedSliceMs;
    if (seconds >= 0) {
      const double left = deadline - SteadySeconds();
      timeoutMs = left > 0 ? static_cast<int>(std::ceil(left * 1000)) : 0;
    }
    pollfd ready{fd, POLLIN, 0};
    const int result = ::poll(&ready, 1, timeoutMs);
    if (result > 0) return true;
    if (result < 0 && errno != EINTR) return true;  // let the read report the fault
    ThrowIfStopped(stop);
    if (result == 0 && seconds >= 0) return false;
  }
}

void SleepSeconds(double seconds, StopSignal* stop) {
  if (seconds <= 0) return;
  timespec left{};
  left.tv_sec = static_cast<time_t>(seconds);
  left.tv_nsec = static_cast<long>((seconds - static_cast<double>(left.tv_sec)) * 1e9);
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) ThrowIfStopped(stop);
}

bool ReadInto(int fd, std::string& buffer, StopSignal* stop) {
  char bytes[4096];
  for (;;) {
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    if (got > 0) {
      buffer.append(bytes, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) {
      ThrowIfStopped(stop);
      continue;
    }
    return false;
  }
}

}  // namespace zonefix::platform
