// The file guard on Linux: holders found through /proc and fcntl lock queries, open file
// description locks, and backups by clone, copy_file_range or read and write. Every system
// call goes through one swappable table, so a test can inject a full disk into the copy.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <set>
#include <string>
#include <utility>

#include "platform/files/file_guard.h"

namespace zonefix::platform {

struct PosixGuardSyscalls {
  int (*open)(const char* path, int flags, mode_t mode);                 // open(2) with a mode
  int (*close)(int fd);                                                  // close(2)
  int (*fstat)(int fd, struct stat* info);                               // fstat(2)
  int (*stat)(const char* path, struct stat* info);                      // stat(2), follows links
  ssize_t (*pread)(int fd, void* data, size_t count, off_t at);          // pread(2)
  ssize_t (*pwrite)(int fd, const void* data, size_t count, off_t at);   // pwrite(2)
  int (*lock)(int fd, int command, struct flock* lock);                  // fcntl(2) lock calls
  int (*clone)(int destination, int source);                             // ioctl(2) FICLONE
  ssize_t (*copy_range)(int from, off_t* from_at, int to, off_t* to_at,  // copy_file_range(2)
                        size_t count, unsigned flags);
  int (*fsync)(int fd);                       // fsync(2)
  int (*unlink)(const char* path);            // unlink(2)
  DIR* (*opendir)(const char* path);          // opendir(3)
  struct dirent* (*readdir)(DIR* dir);        // readdir(3)
  int (*closedir)(DIR* dir);                  // closedir(3)
  pid_t (*getpid)();                          // getpid(2)
  int (*access)(const char* path, int mode);  // access(2)
};

// The host's own system calls.
const PosixGuardSyscalls& RealPosixGuardSyscalls();

class PosixFileGuard : public FileGuard {
 public:
  // Most bytes one copy or check step moves, so progress is told at least this often.
  static constexpr std::size_t kDefaultStep = std::size_t{64} << 20;

  // Over the host's own system calls and /proc.
  PosixFileGuard();
  // Over the given table, the process table mounted at `proc_root`, copying and checking
  // at most `step` bytes between two progress reports.
  PosixFileGuard(const PosixGuardSyscalls& syscalls, std::string proc_root,
                 std::size_t step = kDefaultStep);

  FileAccess Access(const std::string& host_path) override;
  HoldersAnswer Holders(const std::string& host_path) override;
  GuardResult LockWhole(int fd) override;
  BackupResult MakeBackup(const std::string& host_path, const std::string& backup_dir,
                          std::chrono::system_clock::time_point now,
                          const BackupProgress& progress) override;
  GuardResult Sync(int fd) override;

 private:
  using FileId = std::pair<dev_t, ino_t>;  // device and inode

  // Adds the other processes whose descriptors lead to `file`, as holders of an open and,
  // where the descriptor carries a lock, of a lock. False when the process table is missing.
  bool ScanProcesses(FileId file, HoldersAnswer& answer);
  // Adds the holder of a lock that conflicts with a whole-file write lock on `fd`, when the
  // scan has not named it already.
  void QueryLocks(int fd, FileId file, HoldersAnswer& answer);
  // The program name of process `pid`; empty when it cannot be read.
  std::string ProgramOf(int pid);
  // Whether /proc/PID/fdinfo/FD shows a lock held through that descriptor.
  bool DescriptorLocks(const std::string& pid, const std::string& fd);

  // Copies all of `from` into `to` (clone, else copy_file_range, else read and write).
  GuardResult Copy(int from, int to, uint64_t size, const BackupProgress& progress);
  GuardResult CopyByReadWrite(int from, int to, uint64_t done, uint64_t size,
                              const BackupProgress& progress);
  // Reads both files again and compares them block by block.
  GuardResult Check(int from, int to, uint64_t size, const BackupProgress& progress);

  PosixGuardSyscalls sys_;         // every system call goes through here
  std::string proc_root_;          // where the process table is mounted
  std::size_t step_;               // most bytes between two progress reports
  std::set<FileId> locked_files_;  // files this process holds a whole-file lock on
};

}  // namespace zonefix::platform
