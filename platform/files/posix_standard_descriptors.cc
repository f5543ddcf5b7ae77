#include "platform/files/posix_standard_descriptors.h"

#include <fcntl.h>

#include "platform/files/posix_errors.h"

namespace zonefix::platform {

bool FillStandardDescriptors(const PosixSyscalls& sys) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (sys.fcntl(fd, F_GETFD, 0) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is this one: the ones below it are open by now.
    const int64_t opened = RetryInterrupted([&] { return sys.open("/dev/null", O_RDWR, 0); });
    if (opened != fd) return false;
  }
  return true;
}

}  // namespace zonefix::platform
