// Times the backup of a file: makes RUNS backups of FILE beside it, each removed afterwards,
// and prints the wall time of each (the copy with its check, then the flush), the way the copy
// was made and the progress reports told.
// Usage: backup_time FILE [RUNS]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files/posix_file_guard.h"

namespace {

int clones = 0;       // clones that succeeded in this run
int copy_ranges = 0;  // copy_file_range calls that moved bytes in this run

int CountedClone(int destination, int source) {
  const int rc = zonefix::platform::RealPosixSyscalls().clone(destination, source);
  if (rc == 0) ++clones;
  return rc;
}
ssize_t CountedCopyRange(int from, off_t* from_at, int to, off_t* to_at, size_t count,
                         unsigned flags) {
  const ssize_t moved = copy_file_range(from, from_at, to, to_at, count, flags);
  if (moved > 0) ++copy_ranges;
  return moved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: backup_time FILE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  zonefix::platform::PosixSyscalls sys = zonefix::platform::RealPosixSyscalls();
  sys.clone = CountedClone;
  sys.copy_range = CountedCopyRange;
  const auto guard = zonefix::platform::MakePosixFileGuard(sys, "/proc");
  for (int run = 1; run <= runs; ++run) {
    clones = copy_ranges = 0;
    int reports = 0;
    const auto start = std::chrono::steady_clock::now();
    auto checked = start;  // when the copy and its check were done
    const auto result = guard->MakeBackup(argv[1], "", std::chrono::system_clock::now(), "",
                                          [&](uint64_t, uint64_t) {
                                            ++reports;
                                            checked = std::chrono::steady_clock::now();
                                          });
    const auto end = std::chrono::steady_clock::now();
    const auto seconds = [](auto from, auto to) {
      return std::chrono::duration<double>(to - from).count();
    };
    if (!result.ok()) {
      std::fprintf(stderr, "backup_time: %s\n", result.message.c_str());
      return 1;
    }
    const char* way = clones > 0 ? "clone" : copy_ranges > 0 ? "copy_file_range" : "read/write";
    std::printf("run %d: %.3f s (copy and check %.3f, flush %.3f)  %s  progress reports %d\n", run,
                seconds(start, end), seconds(start, checked), seconds(checked, end), way, reports);
    unlink(result.temporary_path.c_str());
  }
  return 0;
}
