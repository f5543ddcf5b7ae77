// The one place where POSIX error numbers meet the rest of the program: errno turned into a
// HostResult, and the retry of calls a signal interrupted.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <type_traits>

#include "platform/files/host_error.h"

namespace zonefix::platform {

// The kind of transfer a call made, which picks the device code of an I/O error.
enum class PosixTransfer { kRead, kWrite, kOther };

// The HostError for the POSIX error number `error`; kNone for 0.
HostError HostErrorOfErrno(int error);

// The failure of a call that met `error` after moving `done` bytes; an I/O error carries the
// device code of `transfer`, a missing device "not ready".
HostResult PosixFailure(int error, int64_t done, PosixTransfer transfer);

// Whether a system call's result is its failure: a negative number or a null pointer.
template <typename Result>
bool CallFailed(Result result) {
  if constexpr (std::is_pointer_v<Result>) {
    return result == nullptr;
  } else {
    return result < 0;
  }
}

// Runs `call` again for as long as it is interrupted by a signal before doing anything; the
// result is the last call's, errno set as that call left it.
template <typename Call>
auto RetryInterrupted(Call call) {
  auto result = call();
  while (CallFailed(result) && errno == EINTR) result = call();
  return result;
}

}  // namespace zonefix::platform
