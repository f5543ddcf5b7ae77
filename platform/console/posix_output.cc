#include "platform/console/posix_output.h"

#include <cerrno>

#include "platform/console/posix_wait.h"

namespace zonefix::platform {

namespace {

// How long output may still take once a stop is pending.
constexpr double kStopGraceSeconds = 0.3;
// The most written at once, so that a write after the descriptor showed room rarely finds
// it full again.
constexpr size_t kChunkBytes = 1024;

}  // namespace

void PosixOutput::Write(std::string_view bytes) {
  if (failed_ || bytes.empty()) return;
  // Back from a job stop, these bytes were worked out for a screen the terminal no longer
  // shows: the resume hook repaints the whole screen instead.
  if (stop_ != nullptr && stop_->RunResumeHook()) return;
  const ssize_t written = RetryTransfer(
      [&](size_t offset, size_t left) -> ssize_t {
        if (!AwaitRoom()) {
          errno = ECANCELED;
          return -1;
        }
        const ssize_t got =
            sys_.write(fd_, bytes.data() + offset, left < kChunkBytes ? left : kChunkBytes);
        // A full non-blocking descriptor is waited for like an interrupted write.
        if (got < 0 && errno == EAGAIN) errno = EINTR;
        return got;
      },
      bytes.size(), true, [] { return true; });
  if (written < 0 || static_cast<size_t>(written) < bytes.size()) failed_ = true;
}

bool PosixOutput::AwaitRoom() {
  for (;;) {
    double deadline = kNoDeadline;
    if (stop_ != nullptr && stop_->Pending() != 0) {
      const double now = MonotonicSeconds(sys_);
      if (stop_deadline_ < 0) stop_deadline_ = now + kStopGraceSeconds;
      if (now >= stop_deadline_) return false;
      deadline = stop_deadline_;
    }
    if (WaitWritable(fd_, deadline, stop_, sys_)) return true;
  }
}

int WriteWithin(int fd, std::string_view bytes, double seconds, const PosixSyscalls& sys) {
  const double deadline = MonotonicSeconds(sys) + seconds;
  while (!bytes.empty() && MonotonicSeconds(sys) < deadline) {
    if (!WaitWritable(fd, deadline, nullptr, sys)) continue;
    const ssize_t got = sys.write(fd, bytes.data(), bytes.size());
    if (got < 0 && errno != EINTR && errno != EAGAIN) return errno;
    if (got > 0) bytes.remove_prefix(static_cast<std::size_t>(got));
  }
  return 0;
}

}  // namespace zonefix::platform
