// The table of system calls the POSIX console makes, and the one retry loop around them.
// Every call goes through the table, so a test can swap an entry to inject an error, an
// interruption or a short transfer.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cstddef>
#include <functional>

namespace zonefix::platform {

struct PosixConsoleSyscalls {
  int (*poll)(pollfd* fds, nfds_t count, int timeout_ms);       // poll(2)
  ssize_t (*read)(int fd, void* buffer, size_t count);          // read(2)
  ssize_t (*write)(int fd, const void* buffer, size_t count);   // write(2)
  int (*clock_gettime)(clockid_t clock, timespec* now);         // clock_gettime(2)
  int (*tcgetattr)(int fd, termios* mode);                      // tcgetattr(3)
  int (*tcsetattr)(int fd, int when, const termios* mode);      // tcsetattr(3)
  int (*sigaction)(int signal, const struct sigaction* action,  // sigaction(2)
                   struct sigaction* previous);
  int (*isatty)(int fd);                      // isatty(3)
  int (*window_size)(int fd, winsize* size);  // ioctl(2) TIOCGWINSZ
  int (*pipe2)(int fds[2], int flags);        // pipe2(2)
  int (*close)(int fd);                       // close(2)
  // A descriptor of its own on the terminal that `fd` writes to, opened non-blocking
  // (open(2) of its ttyname(3)), so that a write takes what the terminal has room for and
  // never waits; -1 when it has none.
  int (*reopen_nonblocking)(int fd);
};

// The host's own system calls.
const PosixConsoleSyscalls& RealPosixConsoleSyscalls();

// Seconds on the monotonic clock of `sys`, for absolute deadlines.
double MonotonicSeconds(const PosixConsoleSyscalls& sys);

// The one retry loop of the console's transfers. Calls `step(offset, left)` (one read or
// write of the bytes from `offset` on) until `count` bytes have moved (`whole`) or one call
// has moved some (not `whole`). After EINTR it asks `go_on`, which may throw; false gives
// up. Gives the bytes moved, or -1 with errno set when nothing moved and the call failed.
ssize_t RetryTransfer(const std::function<ssize_t(size_t offset, size_t left)>& step, size_t count,
                      bool whole, const std::function<bool()>& go_on);

}  // namespace zonefix::platform
