#include "platform/files/windows_error_map.h"

#include <cerrno>

#include "platform/files/host_file_system.h"
#include "platform/files/windows_api.h"

namespace zonefix::platform {

MappedWindowsError MapWindowsError(uint32_t code) {
  auto plain = [](int error) { return MappedWindowsError{error, false, 0, false}; };
  auto fault = [](int error, uint8_t device) {
    return MappedWindowsError{error, true, device, false};
  };
  switch (code) {
    case ERROR_SUCCESS:
      return plain(0);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NO_UNICODE_TRANSLATION:  // a name that is not UTF-8 cannot exist here
      return plain(ENOENT);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return plain(EEXIST);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANNOT_MAKE:
      return plain(EACCES);
    case ERROR_DIRECTORY:
      return plain(ENOTDIR);
    case ERROR_DIR_NOT_EMPTY:
      return plain(ENOTEMPTY);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return plain(ENOSPC);
    case ERROR_TOO_MANY_OPEN_FILES:
      return plain(EMFILE);
    case ERROR_FILENAME_EXCED_RANGE:
      return plain(ENAMETOOLONG);
    case ERROR_INVALID_HANDLE:
      return plain(EBADF);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return plain(ENOMEM);
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return plain(EPIPE);
    case ERROR_OPERATION_ABORTED:
      return plain(EINTR);
    case ERROR_NOT_SAME_DEVICE:
      return plain(EXDEV);
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
      return plain(ESPIPE);
    case ERROR_WRITE_PROTECT:
      return fault(EROFS, kDeviceWriteProtect);
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return fault(ENXIO, kDeviceNotReady);
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_SECTOR_NOT_FOUND:
      return fault(EIO, kDeviceReadFault);
    case ERROR_WRITE_FAULT:
      return fault(EIO, kDeviceWriteFault);
    case ERROR_GEN_FAILURE:
      return fault(EIO, kDeviceGeneralFailure);
    case ERROR_IO_DEVICE:
      return MappedWindowsError{EIO, true, kDeviceGeneralFailure, true};
    default:
      return plain(EINVAL);
  }
}

}  // namespace zonefix::platform
