// The one place where Windows error codes (GetLastError) become the file system's error values.
#pragma once

#include <cstdint>

#include "platform/files/host_error.h"

namespace zonefix::platform {

// What a Windows error code stands for: the error value HostResult carries, and whether the
// failure is a device fault to tell the critical-error hook about.
struct MappedWindowsError {
  HostError error = HostError::kNone;  // the value the file system reports
  bool device_fault = false;           // a fault of the device, not of the name or the call
  uint8_t device_code = 0;             // its DOS device error code, when it is a fault
  bool by_transfer = false;            // the device code depends on the transfer (read or write)
};

// Maps a Windows error code; codes without a closer meaning give kInvalidArgument.
MappedWindowsError MapWindowsError(uint32_t code);

}  // namespace zonefix::platform
