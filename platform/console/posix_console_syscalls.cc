/*
 * Binds the console's call table to the C library, directly or through small wrappers, and builds
 * the monotonic clock reading and the transfer loop on whatever table or step the caller passes
 * in.
 */
#include "platform/console/posix_console_syscalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace zonefix::platform {

namespace {

int RealTcgetattr(int fd, termios* mode) {
  return ::tcgetattr(fd, mode);
}

int RealTcsetattr(int fd, int when, const termios* mode) {
  return ::tcsetattr(fd, when, mode);
}

int RealWindowSize(int fd, winsize* size) {
  return ::ioctl(fd, TIOCGWINSZ, size);
}

int RealReopenNonblocking(int fd) {
  char name[PATH_MAX];
  if (::ttyname_r(fd, name, sizeof name) != 0) return -1;
  // A fresh open has status flags of its own, so O_NONBLOCK leaves `fd` and whoever shares it
  // blocking; O_NOCTTY keeps the terminal from becoming the controlling one.
  const int own = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return -1;
  // The name must still stand for the same terminal.
  struct stat was {};
  struct stat is {};
  if (::fstat(fd, &was) != 0 || ::fstat(own, &is) != 0 || was.st_rdev != is.st_rdev) {
    ::close(own);
    return -1;
  }
  return own;
}

// Entries are matched by position and must keep the order of the struct's fields.
const PosixConsoleSyscalls kRealSyscalls = {
    ::poll,      ::read,   ::write,        ::clock_gettime, RealTcgetattr, RealTcsetattr,
    ::sigaction, ::isatty, RealWindowSize, ::pipe2,         ::close,       RealReopenNonblocking,
};

}  // namespace

const PosixConsoleSyscalls& RealPosixConsoleSyscalls() {
  return kRealSyscalls;
}

double MonotonicSeconds(const PosixConsoleSyscalls& sys) {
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
    if (got < 0 && errno == EINTR && go_on()) continue;
    // An error or a zero after some progress still reports the progress: 4 of 10 bytes and then a
    // failure give 4, and -1 is left for a failure with nothing moved.
    if (moved == 0) return got < 0 ? -1 : 0;
    break;
  }
  return static_cast<ssize_t>(moved);
}

}  // namespace zonefix::platform
