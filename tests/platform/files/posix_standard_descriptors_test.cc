#include "platform/files/posix_standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zonefix::platform {
namespace {

// Whether `fd` is open on /dev/null.
bool OnDevNull(int fd) {
  struct stat open {
  }, null{};
  return ::fstat(fd, &open) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(open.st_mode) &&
         open.st_rdev == null.st_rdev;
}

// In a child process, so that the test's own streams stay: closes the descriptors of
// `closed` (bit n for descriptor n), fills them and reports what it found as its status.
int RunChild(int closed) {
  const pid_t child = ::fork();
  if (child == 0) {
    for (int fd = 0; fd <= 2; ++fd) {
      if ((closed & (1 << fd)) != 0) ::close(fd);
    }
    if (!FillStandardDescriptors()) ::_exit(10);
    for (int fd = 0; fd <= 2; ++fd) {
      if ((closed & (1 << fd)) != 0 && !OnDevNull(fd)) ::_exit(20 + fd);
      if (::fcntl(fd, F_GETFD) < 0) ::_exit(30 + fd);
    }
    const int next = ::open("/dev/null", O_RDONLY);
    ::_exit(next > 2 ? 0 : 40);  // a file opened now is no standard stream
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FillStandardDescriptorsTest, EveryClosedStandardDescriptorGetsDevNull) {
  for (int closed = 0; closed < 8; ++closed) EXPECT_EQ(RunChild(closed), 0) << "closed " << closed;
}

}  // namespace
}  // namespace zonefix::platform
