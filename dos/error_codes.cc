#include "dos/error_codes.h"

#include <cerrno>

namespace zonefix::dos {
namespace {

struct HostErrorRow {
  int hostError;     // errno value
  uint8_t dosError;  // DOS error number n
};

// Every host error the layer can meet, with the DOS error a DOS program expects for it.
// Errors not listed are a general failure.
constexpr HostErrorRow kHostErrors[] = {
    {ENOENT, kFileNotFound},           // no such file
    {ENOTDIR, kPathNotFound},          // a directory part is not a directory
    {ENAMETOOLONG, kPathNotFound},     // the path cannot be formed
    {ELOOP, kPathNotFound},            // links without end
    {EMFILE, kTooManyOpenFiles},       // the process has no free descriptor
    {ENFILE, kTooManyOpenFiles},       // the system has no free descriptor
    {EACCES, kAccessDenied},           // permission refused
    {EPERM, kAccessDenied},            // operation refused
    {EISDIR, kAccessDenied},           // a directory opened as a file
    {EROFS, kAccessDenied},            // a read-only file system
    {ETXTBSY, kAccessDenied},          // a running program's file
    {EEXIST, kAccessDenied},           // a directory that is already there
    {ENOTEMPTY, kAccessDenied},        // removing a directory that still holds entries
    {EBADF, kInvalidHandle},           // no such descriptor
    {ENOMEM, kInsufficientMemory},     // the host is out of memory
    {EBUSY, kRemoveCurrentDirectory},  // a directory in use
    {EXDEV, kNotSameDevice},           // across file systems
    {ENXIO, kDriveNotReady},           // the device is not there
    {ENODEV, kDriveNotReady},          // no such device
#ifdef ENOMEDIUM
    {ENOMEDIUM, kDriveNotReady},  // no medium in the drive
#endif
    {ESPIPE, kSeekError},         // a position on a pipe
    {EAGAIN, kLockViolation},     // the file is locked
    {ENOSPC, kDiskFull},          // no room on the device
    {EDQUOT, kDiskFull},          // no room within the quota
    {EINVAL, kInvalidParameter},  // a value the host does not accept
    {EIO, kGeneralFailure},       // the device failed
};

}  // namespace

uint8_t DosErrorForHost(int hostError) {
  if (hostError == 0) return kDosOk;
  for (const HostErrorRow& row : kHostErrors) {
    if (row.hostError == hostError) return row.dosError;
  }
  return kGeneralFailure;
}

}  // namespace zonefix::dos
