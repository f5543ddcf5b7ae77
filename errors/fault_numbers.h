// The fault numbers ErrorTrap reports: general faults 1-69 and the disk faults 70-72.
#pragma once

#include <cstdint>
#include <exception>

namespace zonefix {

// General faults, numbered as the classic BASIC run-time errors they resemble.
inline constexpr int16_t kFaultIllegalFunctionCall = 5;  // an argument out of its domain
inline constexpr int16_t kFaultOverflow = 6;             // a result too large for its type
inline constexpr int16_t kFaultOutOfMemory = 7;          // memory could not be had
inline constexpr int16_t kFaultSubscriptOutOfRange = 9;  // an index past the end
inline constexpr int16_t kFaultOutOfStringSpace = 14;    // a text grew beyond its limit
inline constexpr int16_t kFaultInternalError = 51;       // any other failure of the program
inline constexpr int16_t kFaultDeviceIoError = 57;       // a host device failed otherwise
inline constexpr int16_t kFaultDiskFull = 61;            // no space left on a host device

// Disk faults, with their own notice.
inline constexpr int16_t kFaultAccessDenied = 70;  // the host refused access
inline constexpr int16_t kFaultNotReady = 71;      // the device is gone or not ready
inline constexpr int16_t kFaultBadMedium = 72;     // the device reported an I/O error

// The fault number of an exception caught by the run: `fault` must not be empty.
int16_t FaultNumberOf(std::exception_ptr fault);

}  // namespace zonefix
