// The file guard on Linux: holders found through /proc and fcntl lock queries, open file
// description locks, and backups by clone, copy_file_range or read and write, each block
// checked as it is copied. Every system call goes through the host's table
// (posix_syscalls.h), so a test can inject a full disk or a wrong byte into the copy.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/file_guard.h"
#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

class PosixFileGuard : public FileGuard {
 public:
  // Most bytes copied and checked between two progress reports.
  static constexpr std::size_t kDefaultStep = std::size_t{64} << 20;

  // Over the host's own system calls and /proc.
  PosixFileGuard();
  // Over the given table, the process table mounted at `proc_root`, copying and checking
  // at most `step` bytes between two progress reports.
  PosixFileGuard(const PosixSyscalls& syscalls, std::string proc_root,
                 std::size_t step = kDefaultStep);

  FileAccess Access(const std::string& host_path) override;
  HoldersAnswer Holders(const std::string& host_path) override;
  GuardResult LockWhole(int fd) override;
  BackupResult MakeBackupOfPieces(const PiecedFile& file, const std::string& backup_dir,
                                  std::chrono::system_clock::time_point now,
                                  const std::string& kind, const BackupProgress& progress) override;
  GuardResult Sync(int fd) override;
  GuardResult WriteNewFile(const std::string& host_path, const std::string& text,
                           const std::string& model_path) override;
  GuardResult RewriteFile(const std::string& host_path, const std::string& text) override;
  GuardResult PublishFile(const std::string& temporary_path, const std::string& host_path) override;
  GuardResult RemoveFile(const std::string& host_path) override;

 private:
  using FileId = std::pair<dev_t, ino_t>;  // device and inode

  // Adds the other processes whose descriptors lead to `file`, as holders of an open and,
  // where the descriptor carries a lock, of a lock. False when the process table is missing.
  bool ScanProcesses(FileId file, HoldersAnswer& answer);
  // Adds the holder of a lock that conflicts with a whole-file write lock on `fd`, when the
  // scan has not named it already.
  void QueryLocks(int fd, FileId file, HoldersAnswer& answer);
  // Whether file `host_path` carries the immutable or the append-only flag, either of which
  // refuses an open for writing in place.
  bool ImmutableOrAppendOnly(const std::string& host_path);
  // The program name of process `pid`; empty when it cannot be read.
  std::string ProgramOf(int pid);
  // Whether /proc/PID/fdinfo/FD shows a lock held through that descriptor.
  bool DescriptorLocks(const std::string& pid, const std::string& fd);

  // How the bytes of a backup are copied.
  enum class CopyWay { kClone, kCopyRange, kReadWrite };
  // The way as the messages name it.
  static const char* WayName(CopyWay way);
  // The backup of the file of `pieces` (none: all of it) in host file `host_path`, named
  // after `name` (empty: after the host file).
  BackupResult Backup(const std::string& host_path, const std::string& name,
                      const std::vector<FilePiece>& pieces, const std::string& backup_dir,
                      std::chrono::system_clock::time_point now, const std::string& kind,
                      const BackupProgress& progress);
  // One try at a backup of the `size` bytes of `pieces` (none: all) of open file `from`
  // (described by `info`) to a new file named from `stem`: created, kept like the file,
  // copied and checked, flushed; removed on failure. `plain` copies by reads and writes and
  // reads back only once all is written.
  struct Attempt {
    GuardResult result;
    std::string path;                   // the name the copy is to have, or the last one tried
    std::string temporary;              // the file it made, the copy's temporary name
    CopyWay way = CopyWay::kReadWrite;  // how the bytes were copied
    bool created = false;               // the file was made (and removed again on failure)
    bool wrong = false;                 // copied without an error, but read back wrong
  };
  Attempt TryBackup(int from, const struct stat& info, uint64_t size,
                    const std::vector<FilePiece>& pieces, const std::string& stem,
                    const std::string& kind, bool plain, const BackupProgress& progress);
  // Creates the temporary file of the first name of `stem` (BackupName with `kind`) free with
  // its temporary name and a plan name; -1 on failure, with the name last tried in `path`, its
  // temporary name in `temporary` and errno set.
  int CreateBackupFile(const std::string& stem, const std::string& kind, mode_t mode,
                       std::string& path, std::string& temporary);
  // Writes `text` to `host_path`, a new file kept like `model`, and flushes it; removed again
  // on failure.
  GuardResult WriteFlushed(const std::string& host_path, const std::string& text,
                           const struct stat& model);
  // Renames `from` to `to` where no name `to` is: by renameat2, or where the file system
  // does not offer it by a link and an unlink, or where it has no links by a rename once
  // `to` is found free.
  GuardResult RenameToNew(const std::string& from, const std::string& to);
  // Gives open file `fd` the permission bits of `model` and, as root, its owner and group.
  GuardResult KeepLikeOpen(int fd, const struct stat& model);
  // Flushes directory `folder` to disk, so that the names made in it survive a power loss.
  GuardResult SyncDirectory(const std::string& folder);

  // The two blocks a check compares.
  struct Buffers {
    explicit Buffers(std::size_t size) : original(size), copy(size) {}
    std::vector<uint8_t> original;
    std::vector<uint8_t> copy;
  };
  // Copies all of `from` (the bytes of `pieces` in it, when there are any) into `to` (a
  // clone of a whole file, else copy_file_range, else reads and writes; `way` tells which)
  // and checks each block against the copy read through `back` as it goes;
  // the disk writes start behind it. `wrong` is set when the copy reads back different.
  GuardResult CopyChecked(int from, const std::vector<FilePiece>& pieces, int to, int back,
                          uint64_t size, CopyWay& way, bool& wrong, const BackupProgress& progress);
  // Copies all of `from` (or of its `pieces`) into `to` by reads and writes, then reads back the
  // copy at `path` through a descriptor opened once it is all written.
  GuardResult CopyThenCheck(int from, const std::vector<FilePiece>& pieces, int to,
                            const std::string& path, uint64_t size, bool& wrong,
                            const BackupProgress& progress);
  // Copies the block [at, at + count) of the copy, which lies at `from_at` in `from`, by
  // copy_file_range; `supported` false when the kernel or the file systems do not offer it
  // between these files.
  GuardResult CopyRangeBlock(int from, uint64_t from_at, int to, uint64_t at, std::size_t count,
                             bool& supported);
  // Copies the block [at, at + count), from `from_at` in `from`, by a read into `buffer` and
  // writes.
  GuardResult WriteBlock(int from, uint64_t from_at, int to, uint64_t at, std::size_t count,
                         std::vector<uint8_t>& buffer);
  // Compares the block [at, at + count) of the file (of `size` bytes, the block at `from_at`
  // in `from`) and of the copy read through `back`; on a difference `wrong` is set and the
  // message names the first wrong byte.
  GuardResult CompareBlock(int from, uint64_t from_at, int back, uint64_t at, std::size_t count,
                           uint64_t size, Buffers& buffers, bool& wrong);
  // Whether the copy read through `back` has exactly `size` bytes, nothing past the file's end.
  GuardResult CheckSize(int back, uint64_t size, bool& wrong);
  // Reserves the disk room for `size` bytes of copy `to` before they are written, which makes
  // the writes faster and finds a full disk at once; only a full disk is a failure.
  GuardResult ReserveRoom(int to, uint64_t size);
  // Starts the disk writes of the copy's bytes from `flushed` to `done` once enough are
  // through, or all `size`; moves `flushed` on.
  void StartDiskWrites(int to, uint64_t& flushed, uint64_t done, uint64_t size);

  PosixSyscalls sys_;              // every system call goes through here
  std::string proc_root_;          // where the process table is mounted
  std::size_t step_;               // most bytes between two progress reports
  std::set<FileId> locked_files_;  // files this process holds a whole-file lock on
};

}  // namespace zonefix::platform
