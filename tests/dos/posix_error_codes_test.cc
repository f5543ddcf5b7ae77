#include <gtest/gtest.h>

#include <cerrno>

#include "dos/error_codes.h"
#include "platform/files/posix_errors.h"

namespace zonefix::dos {
namespace {

using platform::PosixFailure;
using platform::PosixTransfer;

// Each POSIX error, as the POSIX file system reports it, reaches its DOS error number.
TEST(ErrorCodesTest, HostErrorsBecomeDosErrorNumbers) {
  struct Case {
    int host_error;
    uint8_t dos_error;
  };
  const Case cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {ELOOP, 3},   {EMFILE, 4},  {ENFILE, 4},  {EACCES, 5},
      {EISDIR, 5}, {EROFS, 5},   {EPERM, 5},   {EEXIST, 5},  {EBADF, 6},   {ENOMEM, 8},
      {EBUSY, 16}, {EXDEV, 17},  {ENXIO, 21},  {ENODEV, 21}, {ESPIPE, 25}, {EIO, 31},
      {EFBIG, 31}, {EAGAIN, 33}, {ENOSPC, 39}, {EDQUOT, 39}, {EINVAL, 87}, {0, 0},
  };
  for (const Case& c : cases) {
    for (PosixTransfer transfer : {PosixTransfer::kRead, PosixTransfer::kWrite}) {
      EXPECT_EQ(DosErrorForHost(PosixFailure(c.host_error, 0, transfer)), c.dos_error)
          << c.host_error;
    }
  }
  // One the table does not list.
  EXPECT_EQ(DosErrorForHost(PosixFailure(EHOSTDOWN, 0, PosixTransfer::kOther)), kGeneralFailure);
  EXPECT_EQ(ServiceErrorFor(kFileNotFound), 258);
}

// A device fault is told apart by its device code, whatever host raised it.
TEST(ErrorCodesTest, DeviceFaultsByTheirCode) {
  using platform::HostError;
  EXPECT_EQ(
      DosErrorForHost(platform::HostFailure(HostError::kDeviceFault, 0, platform::kDeviceNotReady)),
      kDriveNotReady);
  EXPECT_EQ(DosErrorForHost(
                platform::HostFailure(HostError::kDeviceFault, 0, platform::kDeviceWriteFault)),
            kGeneralFailure);
}

}  // namespace
}  // namespace zonefix::dos
