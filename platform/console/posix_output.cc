#include "platform/console/posix_output.h"

#include <algorithm>
#include <cerrno>

#include "platform/console/posix_wait.h"

namespace zonefix::platform {

namespace {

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
    const bool stopping = stop_ != nullptr && stop_->Pending() != 0;
    const double deadline = stopping ? stop_->WaitDeadline() : kNoDeadline;
    // Past the deadline the descriptor is still asked once, without waiting.
    if (WaitWritable(fd_, deadline, stop_, sys_)) return true;
    if (stopping && MonotonicSeconds(sys_) >= deadline) return false;
  }
}

int WriteWithin(int fd, std::string_view bytes, double seconds, double deadline,
                const PosixSyscalls& sys) {
  deadline = std::min(deadline, MonotonicSeconds(sys) + seconds);
  while (!bytes.empty()) {
    // Past the deadline the descriptor is still asked once, without waiting.
    if (!WaitWritable(fd, deadline, nullptr, sys)) {
      if (MonotonicSeconds(sys) >= deadline) return 0;
      continue;
    }
    const ssize_t got = sys.write(fd, bytes.data(), bytes.size());
    if (got < 0 && errno != EINTR && errno != EAGAIN) return errno;
    if (got > 0) bytes.remove_prefix(static_cast<std::size_t>(got));
  }
  return 0;
}

}  // namespace zonefix::platform
