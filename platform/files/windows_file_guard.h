// The file guard on Windows: whole-file locks with LockFileEx, backups by CopyFileExW (or, for
// a file in pieces of another, by reads and writes) checked by reading both files back, flushes
// with FlushFileBuffers. Windows gives a program no plain list of the processes that have a file
// open, so Holders answers "cannot tell".
#pragma once

#include <memory>

#include "platform/files/file_guard.h"
#include "platform/files/windows_file_system.h"

namespace zonefix::platform {

// The guard over the descriptors of `files`, which outlives it.
std::unique_ptr<FileGuard> MakeWindowsFileGuard(WindowsFileSystem& files);

}  // namespace zonefix::platform
