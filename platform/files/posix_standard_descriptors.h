// The standard descriptors of a POSIX process, made safe before anything else is opened.
#pragma once

#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file opened
// later (a report, a board file) can take the place of a standard stream and receive the
// screens. False when one of them could not be filled.
bool FillStandardDescriptors(const PosixSyscalls& sys = RealPosixSyscalls());

}  // namespace zonefix::platform
