// Host errors in a form of our own: what went wrong, whatever host it went wrong on. The
// host's file system implementation turns its own error numbers into these values in one
// place, so that nothing above it ever reads or names a host's error number.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zonefix::platform {

enum class HostError : uint8_t {
  kNone,              // the call succeeded
  kNotFound,          // no such file or directory
  kExists,            // the name is taken
  kIsDirectory,       // a directory where a file was wanted
  kNotDirectory,      // a part of the path is not a directory
  kNotEmpty,          // a directory that still holds entries
  kAccessDenied,      // permission refused
  kReadOnly,          // a read-only file system
  kNoSpace,           // no room left on the device or within the quota
  kFileTooBig,        // the file would grow beyond the host's limit
  kDeviceFault,       // the device failed or is not ready; see device_code
  kTooManyOpenFiles,  // no free descriptor
  kNameTooLong,       // the path cannot be formed
  kLinkLoop,          // links without end
  kInterrupted,       // a signal ended the call before it did anything
  kBadHandle,         // no such descriptor
  kNoMemory,          // the host is out of memory
  kBusy,              // the object is in use
  kCrossDevice,       // across file systems
  kNotSeekable,       // a position on a pipe or socket
  kWouldBlock,        // the object is locked or not ready without waiting
  kInvalidArgument,   // a value the host does not accept
  kBrokenPipe,        // the other end is gone
  kNotTerminal,       // a terminal call on something that is no terminal
  kOther,             // anything else; native_error keeps the host's number
};

// Device error codes as DOS numbers them, carried by a device fault.
inline constexpr uint8_t kDeviceWriteProtect = 0x00;
inline constexpr uint8_t kDeviceNotReady = 0x02;
inline constexpr uint8_t kDeviceWriteFault = 0x0A;
inline constexpr uint8_t kDeviceReadFault = 0x0B;
inline constexpr uint8_t kDeviceGeneralFailure = 0x0C;

// The outcome of one host call: a value (descriptor, byte count, position) or an error.
struct HostResult {
  int64_t value = 0;  // the call's result; for a transfer cut short, the bytes moved
  HostError error = HostError::kNone;  // what went wrong; kNone on success
  uint8_t device_code = 0;             // for kDeviceFault: which fault, as DOS numbers it
  int native_error = 0;                // the host's own error number, kept only for ErrorText

  bool ok() const { return error == HostError::kNone; }
  // The host's own text for the error (as strerror gives it), or a text of ours when the
  // error did not come from the host. Defined beside the host's error mapping
  // (posix_errors.cc), which alone knows what native_error means.
  std::string ErrorText() const;
};

// Our own text for `error`, for failures that came without a host number.
const char* HostErrorText(HostError error);

// A failure of `error` after `done` bytes, as a test double or a host without numbers of its
// own gives it.
inline HostResult HostFailure(HostError error, int64_t done = 0, uint8_t device_code = 0) {
  return HostResult{done, error, device_code, 0};
}

// The host error carried by a standard error code (as std::system_error holds it); defined
// beside the host's error mapping.
HostResult HostResultOf(const std::error_code& code);

// Thrown when a host failure must end the run; the run's fault number comes from `result`.
class HostFault : public std::runtime_error {
 public:
  HostFault(const std::string& what, const HostResult& result)
      : std::runtime_error(what + ": " + result.ErrorText()), result_(result) {}
  // The failure that ended the run.
  const HostResult& result() const { return result_; }

 private:
  HostResult result_;
};

}  // namespace zonefix::platform
