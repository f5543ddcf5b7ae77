// DOS error numbers, the ServiceError values built from them, and the one table that turns
// a host error into a DOS error number.
#pragma once

#include <cstdint>
#include <span>

#include "platform/files/host_error.h"

namespace zonefix::dos {

// DOS error numbers n, as DOS reports them with its error flag set.
inline constexpr uint8_t kDosOk = 0;  // DOS reported success
inline constexpr uint8_t kInvalidFunction = 1;
inline constexpr uint8_t kFileNotFound = 2;
inline constexpr uint8_t kPathNotFound = 3;
inline constexpr uint8_t kTooManyOpenFiles = 4;
inline constexpr uint8_t kAccessDenied = 5;
inline constexpr uint8_t kInvalidHandle = 6;
inline constexpr uint8_t kInsufficientMemory = 8;
inline constexpr uint8_t kInvalidMemoryBlock = 9;
inline constexpr uint8_t kInvalidAccessCode = 12;
inline constexpr uint8_t kInvalidDrive = 15;
inline constexpr uint8_t kRemoveCurrentDirectory = 16;
inline constexpr uint8_t kNotSameDevice = 17;
inline constexpr uint8_t kNoMoreFiles = 18;
inline constexpr uint8_t kDriveNotReady = 21;
inline constexpr uint8_t kSeekError = 25;
inline constexpr uint8_t kGeneralFailure = 31;
inline constexpr uint8_t kSharingViolation = 32;
inline constexpr uint8_t kLockViolation = 33;
inline constexpr uint8_t kDiskFull = 39;
inline constexpr uint8_t kInvalidParameter = 87;

// ServiceError values of the layer's own.
inline constexpr int16_t kServiceOk = 0;
inline constexpr int16_t kBadOpenFunction = 1;      // DosOpen code above 3
inline constexpr int16_t kBadTransferFunction = 3;  // DosReadWrite code not 0, 1, 10, 11
inline constexpr int16_t kNotFoundAlongPath = 258;  // DosSearchPath's only failure

// The ServiceError for DOS error number n: 256 + n.
inline constexpr int16_t ServiceErrorFor(uint8_t n) {
  return static_cast<int16_t>(256 + n);
}

// The DOS error number for a failed host call; 0 only when it succeeded.
uint8_t DosErrorForHost(const platform::HostResult& result);

// A ServiceError this layer can give, with what it means.
struct ServiceErrorMeaning {
  int16_t service_error;  // as "ECode error:" shows it
  const char* meaning;    // what went wrong, in a few words
};

// Every ServiceError the services can give on this host, lowest first: the device codes of
// a device fault and 256 + each DOS error number of the host error table and of the layer.
std::span<const ServiceErrorMeaning> ServiceErrorMeanings();

// What `service_error` means, from ServiceErrorMeanings; "unknown error" for any other.
const char* MeaningOf(int16_t service_error);

}  // namespace zonefix::dos
