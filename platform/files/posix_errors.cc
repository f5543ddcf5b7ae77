/*
 * Turns errno values and standard error codes into HostResult, and a result back into text.
 * PosixFailure looks the number up in one table, adds a device code when the row says device
 * fault, and keeps the errno in native_error. HostResultOf reduces a standard code to an errno and
 * takes the same path. ErrorText prefers the kept number to the fixed texts.
 */
#include "platform/files/posix_errors.h"

#include <cstring>

namespace zonefix::platform {
namespace {

struct ErrnoRow {
  int error;        // errno value
  HostError value;  // what it stands for
};

// Every POSIX error the program can meet; errors not listed are kOther.
constexpr ErrnoRow kErrnoRows[] = {
    {ENOENT, HostError::kNotFound},          {EEXIST, HostError::kExists},
    {EISDIR, HostError::kIsDirectory},       {ENOTDIR, HostError::kNotDirectory},
    {ENOTEMPTY, HostError::kNotEmpty},       {EACCES, HostError::kAccessDenied},
    {EPERM, HostError::kAccessDenied},       {ETXTBSY, HostError::kAccessDenied},
    {EROFS, HostError::kReadOnly},           {ENOSPC, HostError::kNoSpace},
    {EDQUOT, HostError::kNoSpace},           {EFBIG, HostError::kFileTooBig},
    {EIO, HostError::kDeviceFault},          {ENXIO, HostError::kDeviceFault},
    {ENODEV, HostError::kDeviceFault},
#ifdef ENOMEDIUM
    {ENOMEDIUM, HostError::kDeviceFault},
#endif
    {EMFILE, HostError::kTooManyOpenFiles},  {ENFILE, HostError::kTooManyOpenFiles},
    {ENAMETOOLONG, HostError::kNameTooLong}, {ELOOP, HostError::kLinkLoop},
    {EINTR, HostError::kInterrupted},        {EBADF, HostError::kBadHandle},
    {ENOMEM, HostError::kNoMemory},          {EBUSY, HostError::kBusy},
    {EXDEV, HostError::kCrossDevice},        {ESPIPE, HostError::kNotSeekable},
    {EAGAIN, HostError::kWouldBlock},        {EINVAL, HostError::kInvalidArgument},
    {EPIPE, HostError::kBrokenPipe},         {ENOTTY, HostError::kNotTerminal},
};

// The device code of a device fault with `error` in a transfer of `transfer`.
uint8_t DeviceCodeOf(int error, PosixTransfer transfer) {
  // Only EIO depends on the transfer: during a write, ENXIO gives 0x02 but EIO gives 0x0A.
  if (error != EIO) return kDeviceNotReady;  // the device is missing
  switch (transfer) {
    case PosixTransfer::kRead:
      return kDeviceReadFault;
    case PosixTransfer::kWrite:
      return kDeviceWriteFault;
    case PosixTransfer::kOther:
      break;
  }
  return kDeviceGeneralFailure;
}

}  // namespace

HostError HostErrorOfErrno(int error) {
  if (error == 0) return HostError::kNone;
  // The first match wins, so a second row for the same errno would have no effect.
  for (const ErrnoRow& row : kErrnoRows) {
    if (row.error == error) return row.value;
  }
  return HostError::kOther;
}

HostResult PosixFailure(int error, int64_t done, PosixTransfer transfer) {
  const HostError value = HostErrorOfErrno(error);
  // 0 is also kDeviceWriteProtect, so device_code has a meaning only beside kDeviceFault.
  const uint8_t device = value == HostError::kDeviceFault ? DeviceCodeOf(error, transfer) : 0;
  return HostResult{done, value, device, error};
}

HostResult HostResultOf(const std::error_code& code) {
  // A system code with a generic equivalent becomes that condition, whose value is an errno; one
  // without keeps its own category and ends as kOther.
  const std::error_condition condition = code.default_error_condition();
  if (condition.category() != std::generic_category()) {
    return HostResult{0, HostError::kOther, 0, code.value()};
  }
  return PosixFailure(condition.value(), 0, PosixTransfer::kOther);
}

std::string HostResult::ErrorText() const {
  // The text is copied at once, since a later strerror call may overwrite its buffer.
  if (native_error != 0) return std::strerror(native_error);
  return HostErrorText(error);
}

}  // namespace zonefix::platform
