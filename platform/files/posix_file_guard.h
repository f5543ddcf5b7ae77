// The file guard on Linux: holders found through /proc and fcntl lock queries, open file
// description locks, and backups by clone, copy_file_range or read and write, each block
// checked as it is copied. Every system call goes through the host's table
// (posix_syscalls.h), so a test can inject a full disk or a wrong byte into the copy.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/files/file_guard.h"
#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

// Most bytes copied and checked between two progress reports.
inline constexpr std::size_t kBackupReportStep = std::size_t{64} << 20;

// The guard over the host's own system calls and /proc.
std::unique_ptr<FileGuard> MakePosixFileGuard();
// The guard over the given table, the process table mounted at `proc_root`, copying and
// checking at most `step` bytes between two progress reports.
std::unique_ptr<FileGuard> MakePosixFileGuard(const PosixSyscalls& syscalls, std::string proc_root,
                                              std::size_t step = kBackupReportStep);

}  // namespace zonefix::platform
