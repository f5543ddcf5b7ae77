// The host-neutral rules of the backup both file guards make: its name (the file's name, a
// date stamp, a "-N" counter where the name is taken, what it is made before, ".bak") in the
// backup directory or beside the file, and the size check of the copy.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zonefix::platform {

// Most "-N" counters tried before a backup name is given up.
inline constexpr int kMostNameCounters = 9999;

// The backup's name without its counter and ".bak": `host_path`'s name followed by "." and
// the local time of `now` as YYYYMMDD-HHMMSS, in `backup_dir`, or beside the file when that
// is empty. A bare drive name ("D:") stands for its root. A `name` that is not empty stands
// for the file's name (a file kept inside `host_path`, a disk image).
std::string BackupStem(const std::string& host_path, const std::string& backup_dir,
                       std::chrono::system_clock::time_point now, const std::string& name = "");

// The name tried at `counter` (1, 2, ...): "STEM.bak", then "STEM-2.bak", ...; with `kind`
// not empty "STEM.KIND.bak", "STEM-2.KIND.bak", ...
std::string BackupName(const std::string& stem, int counter, const std::string& kind = "");

// Why a copy of `copied` bytes of a file of `size` bytes is no backup; empty when the sizes
// agree.
std::string CopySizeProblem(uint64_t copied, uint64_t size);

}  // namespace zonefix::platform
