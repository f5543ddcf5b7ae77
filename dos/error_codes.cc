#include "dos/error_codes.h"

namespace zonefix::dos {
namespace {

using platform::HostError;

struct HostErrorRow {
  HostError host_error;  // what the host reported
  uint8_t dos_error;     // DOS error number n
};

// Every host error with the DOS error a DOS program expects for it; a device fault is told
// apart by its device code below. Errors not listed are a general failure.
constexpr HostErrorRow kHostErrors[] = {
    {HostError::kNotFound, kFileNotFound},              // no such file
    {HostError::kNotDirectory, kPathNotFound},          // a directory part is not a directory
    {HostError::kNameTooLong, kPathNotFound},           // the path cannot be formed
    {HostError::kLinkLoop, kPathNotFound},              // links without end
    {HostError::kTooManyOpenFiles, kTooManyOpenFiles},  // no free descriptor
    {HostError::kAccessDenied, kAccessDenied},          // permission refused
    {HostError::kIsDirectory, kAccessDenied},           // a directory opened as a file
    {HostError::kReadOnly, kAccessDenied},              // a read-only file system
    {HostError::kExists, kAccessDenied},                // a directory that is already there
    {HostError::kNotEmpty, kAccessDenied},              // removing a directory with entries
    {HostError::kBadHandle, kInvalidHandle},            // no such descriptor
    {HostError::kNoMemory, kInsufficientMemory},        // the host is out of memory
    {HostError::kBusy, kRemoveCurrentDirectory},        // a directory in use
    {HostError::kCrossDevice, kNotSameDevice},          // across file systems
    {HostError::kNotSeekable, kSeekError},              // a position on a pipe
    {HostError::kWouldBlock, kLockViolation},           // the file is locked
    {HostError::kNoSpace, kDiskFull},                   // no room on the device
    {HostError::kInvalidArgument, kInvalidParameter},   // a value the host does not accept
};

// The codes the services give: device codes first, then 256 + n.
constexpr ServiceErrorMeaning kMeanings[] = {
    {platform::kDeviceNotReady, "drive not ready"},
    {platform::kDeviceWriteFault, "write fault"},
    {platform::kDeviceReadFault, "read fault"},
    {platform::kDeviceGeneralFailure, "general failure of the device"},
    {ServiceErrorFor(kInvalidFunction), "invalid function"},
    {ServiceErrorFor(kFileNotFound), "file not found"},
    {ServiceErrorFor(kPathNotFound), "path not found"},
    {ServiceErrorFor(kTooManyOpenFiles), "too many open files"},
    {ServiceErrorFor(kAccessDenied), "access denied"},
    {ServiceErrorFor(kInvalidHandle), "invalid handle"},
    {ServiceErrorFor(kInsufficientMemory), "insufficient memory"},
    {ServiceErrorFor(kInvalidMemoryBlock), "invalid memory block"},
    {ServiceErrorFor(kInvalidAccessCode), "invalid access code"},
    {ServiceErrorFor(kInvalidDrive), "invalid drive"},
    {ServiceErrorFor(kRemoveCurrentDirectory), "directory in use"},
    {ServiceErrorFor(kNotSameDevice), "not the same device"},
    {ServiceErrorFor(kNoMoreFiles), "no more files"},
    {ServiceErrorFor(kDriveNotReady), "drive not ready"},
    {ServiceErrorFor(kSeekError), "seek error"},
    {ServiceErrorFor(kGeneralFailure), "general failure"},
    {ServiceErrorFor(kLockViolation), "lock violation"},
    {ServiceErrorFor(kDiskFull), "disk full"},
    {ServiceErrorFor(kInvalidParameter), "invalid parameter"},
};

}  // namespace

std::span<const ServiceErrorMeaning> ServiceErrorMeanings() {
  return kMeanings;
}

const char* MeaningOf(int16_t service_error) {
  for (const ServiceErrorMeaning& row : kMeanings) {
    if (row.service_error == service_error) return row.meaning;
  }
  return "unknown error";
}

uint8_t DosErrorForHost(const platform::HostResult& result) {
  if (result.ok()) return kDosOk;
  if (result.error == HostError::kDeviceFault) {
    // A device that is not there is not ready; any other device fault is a general failure.
    return result.device_code == platform::kDeviceNotReady ? kDriveNotReady : kGeneralFailure;
  }
  for (const HostErrorRow& row : kHostErrors) {
    if (row.host_error == result.error) return row.dos_error;
  }
  return kGeneralFailure;
}

}  // namespace zonefix::dos
