#include "platform/console/posix_output.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/console/posix_wait.h"

namespace zonefix::platform {

namespace {

// The most written at once, so that a write after the descriptor showed room rarely finds
// it full again.
constexpr size_t kChunkBytes = 1024;

}  // namespace

void PosixOutput::Write(std::string_view bytes) {
  if (Enqueue(bytes) || !queued_.empty()) Send(true);
}

void PosixOutput::Queue(std::string_view bytes) {
  if (Enqueue(bytes)) Send(false);
}

bool PosixOutput::Busy() {
  if (!queued_.empty()) Send(false);
  return !queued_.empty();
}

bool PosixOutput::Enqueue(std::string_view bytes) {
  if (failed_ || bytes.empty()) return false;
  // Back from a job stop, these bytes were worked out for a screen the terminal no longer
  // shows: the resume hook repaints the whole screen instead.
  if (stop_ != nullptr && stop_->RunResumeHook()) return false;
  queued_ += bytes;
  return true;
}

void PosixOutput::Send(bool wait) {
  std::size_t sent = 0;
  while (!failed_ && sent < queued_.size()) {
    // Without a wait the descriptor is only asked whether it has room now.
    if (!WaitWritable(fd_, wait ? kNoDeadline : 0, wait ? stop_ : nullptr, sys_)) {
      failed_ = wait;
      break;
    }
    const ssize_t got =
        sys_.write(fd_, queued_.data() + sent, std::min(queued_.size() - sent, kChunkBytes));
    if (got > 0) {
      sent += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR && errno != EAGAIN) {
      failed_ = true;
    } else if (!wait) {
      break;
    }
  }
  queued_.erase(0, failed_ ? queued_.size() : sent);
}

int OpenNonBlockingTerminal(int fd, const PosixSyscalls& sys) {
  char name[PATH_MAX];
  if (sys.ttyname(fd, name, sizeof name) != 0) return -1;
  const int own = sys.open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (own < 0) return -1;
  // The name must still stand for the same terminal.
  struct stat was {};
  struct stat is {};
  if (sys.fstat(fd, &was) != 0 || sys.fstat(own, &is) != 0 || was.st_rdev != is.st_rdev) {
    sys.close(own);
    return -1;
  }
  return own;
}

int WriteWithin(int fd, std::string_view bytes, double seconds, double deadline,
                const PosixSyscalls& sys) {
  deadline = std::min(deadline, MonotonicSeconds(sys) + seconds);
  while (!bytes.empty()) {
    if (!WaitWritable(fd, deadline, nullptr, sys)) return 0;
    const ssize_t got = sys.write(fd, bytes.data(), bytes.size());
    if (got < 0 && errno != EINTR && errno != EAGAIN) return errno;
    if (got > 0) bytes.remove_prefix(static_cast<std::size_t>(got));
  }
  return 0;
}

}  // namespace zonefix::platform
