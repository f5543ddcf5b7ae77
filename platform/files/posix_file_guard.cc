#include "platform/files/posix_file_guard.h"

#include <linux/fs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <utility>
#include <vector>

#include "platform/files/backup_name.h"
#include "platform/files/posix_errors.h"

namespace zonefix::platform {
namespace {

// Shaped for speed and memory: see the Budgets of ARCHITECTURE.md.
// Most bytes one block of the copy and its check moves; kept small, as two of them are live
// and the whole run stays under 4 MiB, and as a block this size is still in the processor's
// caches when it is read back. Larger blocks measured slower.
constexpr std::size_t kBufferSize = std::size_t{256} << 10;
// Bytes of the copy written to the page cache before their disk writes are started.
constexpr uint64_t kFlushAhead = uint64_t{16} << 20;

// "`what`: <the host's text for `error`>", as a failed result.
GuardResult Failed(const std::string& what, int error) {
  return GuardResult{what + ": " + std::strerror(error), error};
}

// The result of a backup given up at a stop request.
GuardResult Stopped() {
  return {"stopped at the operator's request", EINTR};
}

// Whether `text` is a process id as /proc names its directories.
bool IsPid(const char* text) {
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

// A write-lock request on the whole file, as the lock queries and F_OFD_SETLK take it.
struct flock WholeFileWriteLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  lock.l_pid = 0;
  return lock;
}

// Whether `answer` names a lock holder already.
bool NamesLockHolder(const HoldersAnswer& answer, int pid) {
  return std::any_of(answer.holders.begin(), answer.holders.end(), [pid](const FileHolder& h) {
    return h.how == HoldKind::kLock && (pid < 0 || h.pid == pid);
  });
}

// The directory part of `path` ("." when it has none) and its last name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// `directory` and `name` joined by one "/".
std::string Join(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

class PosixFileGuard final : public FileGuard {
 public:
  PosixFileGuard(const PosixSyscalls& syscalls, std::string proc_root, std::size_t step)
      : sys_(syscalls), proc_root_(std::move(proc_root)), step_(std::max<std::size_t>(step, 1)) {}

  FileAccess Access(const std::string& host_path) override {
    FileAccess access;
    struct stat info {};
    if (sys_.stat(host_path.c_str(), &info) != 0) return access;  // the open will tell
    access.directory = S_ISDIR(info.st_mode);
    if (!access.directory && !S_ISREG(info.st_mode)) {
      access.disk_file = false;
      return access;
    }
    if (!access.directory) {
      access.write_bit = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
      access.size = static_cast<uint64_t>(info.st_size);
    }
    // Each question is asked without opening anything for writing, so that a file watcher
    // sees no close after a write that never happened.
    struct statvfs volume {};
    int error = 0;
    if (sys_.statvfs(host_path.c_str(), &volume) == 0) {
      access.read_only_mount = (volume.f_flag & ST_RDONLY) != 0;
      const uint64_t blocks = sys_.geteuid() == 0 ? volume.f_bfree : volume.f_bavail;
      access.free_bytes = blocks * volume.f_frsize;
    }
    if (access.read_only_mount) {
      error = EROFS;
    } else if (sys_.faccessat(AT_FDCWD, host_path.c_str(), access.directory ? W_OK | X_OK : W_OK,
                              AT_EACCESS) != 0) {
      error = errno;
    } else if (!access.directory && ImmutableOrAppendOnly(host_path)) {
      error = EPERM;  // what an open for writing would answer
    }
    if (error != 0) {
      access.writable = false;
      access.reason = std::strerror(error);
    }
    return access;
  }

  HoldersAnswer Holders(const std::string& host_path) override {
    HoldersAnswer answer;
    struct stat info {};
    if (sys_.stat(host_path.c_str(), &info) != 0) {
      const int error = errno;
      return {false, host_path + " cannot be examined: " + std::strerror(error), {}};
    }
    const FileId file{info.st_dev, info.st_ino};
    if (!ScanProcesses(file, answer)) {
      answer = {false, "the process table (" + proc_root_ + ") cannot be read", {}};
    }
    // The lock queries need no process table, so they run in any case.
    // Closing this descriptor would drop classic locks of our own on the file; we hold none.
    const int fd = RetryInterrupted([&] {
      return sys_.open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
    });
    if (fd >= 0) {
      QueryLocks(fd, file, answer);
      sys_.close(fd);
    }
    std::stable_partition(answer.holders.begin(), answer.holders.end(),
                          [](const FileHolder& h) { return h.how == HoldKind::kLock; });
    return answer;
  }

  GuardResult LockWhole(int fd) override {
    struct flock lock = WholeFileWriteLock();
    struct stat info {};
    if (sys_.lock(fd, F_OFD_SETLK, &lock) == 0) {
      if (sys_.fstat(fd, &info) == 0) locked_files_.insert({info.st_dev, info.st_ino});
      return {};
    }
    const int error = errno;
    if (error != EAGAIN && error != EACCES) return Failed("the file cannot be locked", error);
    // Who holds it: the conflicting lock itself says so for a classic lock; otherwise the
    // descriptors that carry a lock on the file.
    FileHolder holder;
    struct flock conflict = WholeFileWriteLock();
    if (sys_.lock(fd, F_OFD_GETLK, &conflict) == 0 && conflict.l_type != F_UNLCK &&
        conflict.l_pid > 0) {
      holder = {conflict.l_pid, ProgramOf(conflict.l_pid), HoldKind::kLock};
    } else if (sys_.fstat(fd, &info) == 0) {
      HoldersAnswer answer;
      ScanProcesses({info.st_dev, info.st_ino}, answer);
      for (const FileHolder& h : answer.holders) {
        if (h.how == HoldKind::kLock) holder = h;
      }
    }
    if (holder.pid <= 0) holder.program = "another process or another open of it";
    return GuardResult{"the file is locked by " + DescribeHolder(holder), error};
  }

  BackupResult MakeBackupOfPieces(const PiecedFile& file, const std::string& backup_dir,
                                  std::chrono::system_clock::time_point now,
                                  const std::string& kind,
                                  const BackupProgress& progress) override {
    const int from = RetryInterrupted(
        [&] { return sys_.open(file.host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
    if (from < 0) {
      const int error = errno;
      return BackupFailure(
          file.host_path + " cannot be opened for the backup: " + std::strerror(error), error);
    }
    struct stat info {};
    const int error = sys_.fstat(from, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    if (error != 0) {
      sys_.close(from);
      return BackupFailure(file.host_path + " is not an ordinary file that can be backed up",
                           error);
    }
    const std::string stem = BackupStem(file.host_path, backup_dir, now, file.name);
    const uint64_t size =
        file.pieces.empty() ? static_cast<uint64_t>(info.st_size) : PiecedSize(file.pieces);

    Attempt made = TryBackup(from, info, size, file.pieces, stem, kind, false, progress);
    std::string note;
    if (made.wrong) {
      // Some file systems read a copy back wrong while it is being made, or report a fast copy
      // done that is not (the last bytes of a file on a FUSE-mounted disk image): it is made
      // once more, into a fresh file, by plain reads and writes, read back when all is written.
      const Attempt first = made;
      made = TryBackup(from, info, size, file.pieces, stem, kind, true, progress);
      if (made.result.ok()) {
        note = "the copy of " + file.host_path + " by " + WayName(first.way) +
               " read back wrong on this file system (" + first.result.message +
               "); the backup was made again by " + WayName(made.way) +
               " and read back right once written";
      } else {
        made.result.message = "made by " + std::string(WayName(first.way)) + ", " +
                              first.result.message + "; made again by " + WayName(made.way) + ", " +
                              made.result.message;
      }
    }
    sys_.close(from);
    const GuardResult& result = made.result;
    if (!result.ok()) {
      const char* what = made.created ? " could not be made: " : " cannot be created: ";
      BackupResult failed =
          BackupFailure("the backup " + made.path + what + result.message, result.error);
      failed.stopped = StopAsked();
      return failed;
    }
    return {made.path, made.temporary, "", 0, note, false};
  }

  GuardResult Sync(int fd) override {
    if (RetryInterrupted([&] { return sys_.fsync(fd); }) != 0) {
      return Failed("the file cannot be flushed to disk", errno);
    }
    return {};
  }

  GuardResult WriteNewFile(const std::string& host_path, const std::string& text,
                           const std::string& model_path) override {
    struct stat model {};
    if (sys_.stat(model_path.c_str(), &model) != 0) {
      return Failed("cannot create " + host_path + ": " + model_path + " cannot be examined",
                    errno);
    }
    const std::string temporary = host_path + std::string(kTemporarySuffix);
    GuardResult result = WriteFlushed(temporary, text, model);
    if (!result.ok()) return result;
    return PublishFile(temporary, host_path);
  }

  GuardResult RewriteFile(const std::string& host_path, const std::string& text) override {
    struct stat model {};
    if (sys_.stat(host_path.c_str(), &model) != 0) {
      return Failed("cannot replace " + host_path + ": it cannot be examined", errno);
    }
    const std::string temporary = host_path + std::string(kTemporarySuffix);
    GuardResult result = WriteFlushed(temporary, text, model);
    if (result.ok() && sys_.rename(temporary.c_str(), host_path.c_str()) != 0) {
      result = Failed("cannot rename " + temporary + " to " + host_path, errno);
      sys_.unlink(temporary.c_str());
    }
    // The new name itself is on disk only once its directory is.
    if (result.ok()) result = SyncDirectory(SplitPath(host_path).first);
    return result;
  }

  GuardResult PublishFile(const std::string& temporary_path,
                          const std::string& host_path) override {
    GuardResult result = RenameToNew(temporary_path, host_path);
    if (!result.ok()) {
      sys_.unlink(temporary_path.c_str());
      return result;
    }
    // The new name itself is on disk only once its directory is.
    result = SyncDirectory(SplitPath(host_path).first);
    if (!result.ok()) {
      result.message = "cannot put " + host_path + " in place: " + result.message;
      sys_.unlink(host_path.c_str());
    }
    return result;
  }

  GuardResult RemoveFile(const std::string& host_path) override {
    if (sys_.unlink(host_path.c_str()) != 0) return Failed("cannot remove " + host_path, errno);
    return {};
  }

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

std::string PosixFileGuard::ProgramOf(int pid) {
  const std::string path = Join(proc_root_, std::to_string(pid) + "/comm");
  const int fd = RetryInterrupted([&] { return sys_.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0); });
  if (fd < 0) return "";
  char name[64];
  const ssize_t got = RetryInterrupted([&] { return sys_.pread(fd, name, sizeof name, 0); });
  sys_.close(fd);
  if (got <= 0) return "";
  std::string program(name, static_cast<std::size_t>(got));
  while (!program.empty() && program.back() == '\n') program.pop_back();
  return program;
}

bool PosixFileGuard::DescriptorLocks(const std::string& pid, const std::string& fd) {
  const std::string path = Join(proc_root_, pid + "/fdinfo/" + fd);
  const int info =
      RetryInterrupted([&] { return sys_.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0); });
  if (info < 0) return false;
  std::string text(4096, '\0');
  const ssize_t got =
      RetryInterrupted([&] { return sys_.pread(info, text.data(), text.size(), 0); });
  sys_.close(info);
  if (got <= 0) return false;
  text.resize(static_cast<std::size_t>(got));
  return text.starts_with("lock:") || text.find("\nlock:") != std::string::npos;
}

bool PosixFileGuard::ScanProcesses(FileId file, HoldersAnswer& answer) {
  struct stat info {};
  // An empty mount point has no "self": the table is not there.
  if (sys_.stat(Join(proc_root_, "self/fd").c_str(), &info) != 0) return false;
  DIR* table = sys_.opendir(proc_root_.c_str());
  if (table == nullptr) return false;
  const std::string own = std::to_string(sys_.getpid());
  while (const struct dirent* process = sys_.readdir(table)) {
    if (!IsPid(process->d_name) || own == process->d_name) continue;
    const std::string pid = process->d_name;
    const std::string fd_dir = Join(proc_root_, pid + "/fd");
    // Processes of other users, and processes that have just ended, cannot be looked into;
    // the first are counted, so that the operator learns that the check did not see them.
    errno = 0;
    DIR* fds = sys_.opendir(fd_dir.c_str());
    if (fds == nullptr) {
      if (errno == EACCES || errno == EPERM) ++answer.unseen;
      continue;
    }
    bool open = false;
    bool locked = false;
    while (const struct dirent* fd = sys_.readdir(fds)) {
      if (fd->d_name[0] == '.') continue;
      if (sys_.stat(Join(fd_dir, fd->d_name).c_str(), &info) != 0) continue;
      if (FileId{info.st_dev, info.st_ino} != file) continue;
      open = true;
      locked = locked || DescriptorLocks(pid, fd->d_name);
    }
    sys_.closedir(fds);
    if (!open) continue;
    const int number = std::stoi(pid);
    const std::string program = ProgramOf(number);
    if (locked) answer.holders.push_back({number, program, HoldKind::kLock});
    answer.holders.push_back({number, program, HoldKind::kOpen});
  }
  sys_.closedir(table);
  return true;
}

void PosixFileGuard::QueryLocks(int fd, FileId file, HoldersAnswer& answer) {
  const int own = sys_.getpid();
  // The open file description query sees every lock, our own classic ones included; the
  // classic query sees the other processes' locks and every open file description lock.
  for (const int command : {F_OFD_GETLK, F_GETLK}) {
    struct flock lock = WholeFileWriteLock();
    if (sys_.lock(fd, command, &lock) != 0 || lock.l_type == F_UNLCK) continue;
    if (lock.l_pid == own) continue;
    if (lock.l_pid > 0) {
      if (!NamesLockHolder(answer, lock.l_pid)) {
        answer.holders.push_back({lock.l_pid, ProgramOf(lock.l_pid), HoldKind::kLock});
      }
      continue;
    }
    // An open file description lock does not say whose it is: ours, one the scan has
    // named, or else some process we cannot see.
    if (locked_files_.contains(file) || NamesLockHolder(answer, -1)) continue;
    answer.holders.push_back({-1, "", HoldKind::kLock});
  }
}

bool PosixFileGuard::ImmutableOrAppendOnly(const std::string& host_path) {
  // A read-only open: the flags are asked of an open descriptor.
  const int fd = RetryInterrupted([&] {
    return sys_.open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  });
  if (fd < 0) return false;
  int flags = 0;
  const bool flagged =
      sys_.get_flags(fd, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
  sys_.close(fd);
  return flagged;
}

const char* PosixFileGuard::WayName(CopyWay way) {
  switch (way) {
    case CopyWay::kClone:
      return "a clone of its blocks";
    case CopyWay::kCopyRange:
      return "copy_file_range";
    case CopyWay::kReadWrite:
      break;
  }
  return "plain reads and writes";
}

GuardResult PosixFileGuard::KeepLikeOpen(int fd, const struct stat& model) {
  struct stat now {};
  if (sys_.fstat(fd, &now) != 0) return Failed("it cannot be examined", errno);
  // Only root may hand a file to another owner; anyone else's copy stays their own. The owner
  // goes first, as a change of owner may clear mode bits.
  if (sys_.geteuid() == 0 && (now.st_uid != model.st_uid || now.st_gid != model.st_gid) &&
      sys_.fchown(fd, model.st_uid, model.st_gid) != 0) {
    return Failed("it cannot be given the owner and group of the file", errno);
  }
  const mode_t bits = model.st_mode & 0777;
  if ((now.st_mode & 0777) != bits && sys_.fchmod(fd, bits) != 0) {
    return Failed("it cannot be given the permissions of the file", errno);
  }
  return {};
}

GuardResult PosixFileGuard::SyncDirectory(const std::string& folder) {
  const int dir = RetryInterrupted(
      [&] { return sys_.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  GuardResult result;
  if (dir < 0 || RetryInterrupted([&] { return sys_.fsync(dir); }) != 0) {
    result = Failed("the directory " + folder + " cannot be flushed to disk", errno);
  }
  if (dir >= 0) sys_.close(dir);
  return result;
}

GuardResult PosixFileGuard::WriteFlushed(const std::string& host_path, const std::string& text,
                                         const struct stat& model) {
  // O_EXCL refuses every name that exists, a link (even a dangling one) included.
  const int fd = RetryInterrupted([&] {
    return sys_.open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                     model.st_mode & 0600);
  });
  if (fd < 0) return Failed("cannot create " + host_path, errno);
  GuardResult result = KeepLikeOpen(fd, model);
  if (!result.ok()) result.message = "cannot create " + host_path + ": " + result.message;
  for (std::size_t done = 0; result.ok() && done < text.size();) {
    const ssize_t wrote = RetryInterrupted([&] {
      return sys_.pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    });
    if (wrote <= 0) {
      result = Failed("cannot write " + host_path, wrote < 0 ? errno : ENOSPC);
    } else {
      done += static_cast<std::size_t>(wrote);
    }
  }
  if (result.ok() && RetryInterrupted([&] { return sys_.fsync(fd); }) != 0) {
    result = Failed("cannot flush " + host_path, errno);
  }
  if (sys_.close(fd) != 0 && result.ok()) result = Failed("cannot close " + host_path, errno);
  if (!result.ok()) sys_.unlink(host_path.c_str());
  return result;
}

GuardResult PosixFileGuard::RenameToNew(const std::string& from, const std::string& to) {
  if (sys_.rename_new(from.c_str(), to.c_str()) == 0) return {};
  int error = errno;
  if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
    // The file system has no renameat2 flags: a link fails on a taken name as well.
    if (sys_.link(from.c_str(), to.c_str()) == 0) {
      sys_.unlink(from.c_str());
      return {};
    }
    error = errno;
    struct stat info {};
    if ((error == EPERM || error == EOPNOTSUPP) && sys_.stat(to.c_str(), &info) != 0 &&
        errno == ENOENT) {
      // No links either (a FAT disk, say): the name was just found free.
      if (sys_.rename(from.c_str(), to.c_str()) == 0) return {};
      error = errno;
    }
  }
  return Failed("cannot rename " + from + " to " + to, error);
}

GuardResult PosixFileGuard::CopyRangeBlock(int from, uint64_t from_at, int to, uint64_t at,
                                           std::size_t count, bool& supported) {
  auto read_at = static_cast<off_t>(from_at);
  auto to_at = static_cast<off_t>(at);
  for (std::size_t done = 0; done < count;) {
    const ssize_t copied = RetryInterrupted(
        [&] { return sys_.copy_range(from, &read_at, to, &to_at, count - done, 0); });
    if (copied < 0) {
      const int error = errno;
      // Kernels and file systems without an in-kernel copy between these files.
      supported = !(error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP ||
                    error == EBADF);
      return supported ? Failed("the backup cannot be written", error) : GuardResult{};
    }
    if (copied == 0) return {"the file grew shorter during the copy", EIO};
    done += static_cast<std::size_t>(copied);
  }
  return {};
}

GuardResult PosixFileGuard::WriteBlock(int from, uint64_t from_at, int to, uint64_t at,
                                       std::size_t count, std::vector<uint8_t>& buffer) {
  const ssize_t got = RetryInterrupted(
      [&] { return sys_.pread(from, buffer.data(), count, static_cast<off_t>(from_at)); });
  if (got < 0) return Failed("the file cannot be read", errno);
  if (got != static_cast<ssize_t>(count)) return {"the file grew shorter during the copy", EIO};
  for (std::size_t put = 0; put < count;) {
    const ssize_t wrote = RetryInterrupted([&] {
      return sys_.pwrite(to, buffer.data() + put, count - put, static_cast<off_t>(at + put));
    });
    if (wrote < 0) return Failed("the backup cannot be written", errno);
    if (wrote == 0) return Failed("the backup cannot be written", ENOSPC);
    put += static_cast<std::size_t>(wrote);
  }
  return {};
}

GuardResult PosixFileGuard::CompareBlock(int from, uint64_t from_at, int back, uint64_t at,
                                         std::size_t count, uint64_t size, Buffers& buffers,
                                         bool& wrong) {
  const ssize_t got = RetryInterrupted([&] {
    return sys_.pread(from, buffers.original.data(), count, static_cast<off_t>(from_at));
  });
  if (got < 0) return Failed("the file cannot be read", errno);
  const ssize_t read = RetryInterrupted(
      [&] { return sys_.pread(back, buffers.copy.data(), count, static_cast<off_t>(at)); });
  if (read < 0) return Failed("the backup cannot be read back", errno);
  if (got != static_cast<ssize_t>(count)) return {"the file changed size during the check", EIO};
  // memcmp runs many times faster than a search for the wrong byte, needed only once.
  const auto* original = buffers.original.data();
  if (read != got || std::memcmp(original, buffers.copy.data(), count) != 0) {
    const auto end = original + read;
    const uint64_t first =
        at +
        static_cast<uint64_t>(std::mismatch(original, end, buffers.copy.data()).first - original);
    wrong = true;
    return {"the backup read back differs from the file at byte " + std::to_string(first) + " of " +
                std::to_string(size),
            EIO};
  }
  return {};
}

GuardResult PosixFileGuard::ReserveRoom(int to, uint64_t size) {
  if (size == 0) return {};
  if (RetryInterrupted([&] {
        return sys_.allocate(to, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
      }) == 0) {
    return {};
  }
  // File systems without it simply get the writes unreserved.
  return errno == ENOSPC ? Failed("the backup cannot be written", ENOSPC) : GuardResult{};
}

void PosixFileGuard::StartDiskWrites(int to, uint64_t& flushed, uint64_t done, uint64_t size) {
  if (done - flushed < kFlushAhead && done != size) return;
  // Best effort: the flush at the end waits for these writes and reports any failure.
  sys_.sync_range(to, static_cast<off_t>(flushed), static_cast<off_t>(done - flushed),
                  SYNC_FILE_RANGE_WRITE);
  flushed = done;
}

GuardResult PosixFileGuard::CopyChecked(int from, const std::vector<FilePiece>& pieces, int to,
                                        int back, uint64_t size, CopyWay& way, bool& wrong,
                                        const BackupProgress& progress) {
  Buffers buffers(std::min(kBufferSize, step_));
  const std::size_t block = buffers.original.size();
  if (progress) progress(0, 2 * size);
  // A clone shares the file's blocks until either is written: instant, and no room taken.
  // Only a whole file is cloned.
  way = pieces.empty() && sys_.clone(to, from) == 0 ? CopyWay::kClone : CopyWay::kCopyRange;
  if (way == CopyWay::kClone && progress) progress(size, 2 * size);
  if (way != CopyWay::kClone) {
    GuardResult room = ReserveRoom(to, size);
    if (!room.ok()) return room;
  }
  CopyWay now = way;  // copy_file_range may turn out not offered: then reads and writes
  uint64_t reported = 0;
  uint64_t flushed = 0;
  for (uint64_t done = 0; done < size;) {
    if (StopAsked()) return Stopped();
    uint64_t from_at = 0;
    const std::size_t want = BlockOfPieces(pieces, done, size, block, from_at);
    GuardResult result;
    if (now == CopyWay::kCopyRange) {
      bool supported = true;
      result = CopyRangeBlock(from, from_at, to, done, want, supported);
      if (!supported) now = CopyWay::kReadWrite;
      if (!supported && done == 0) way = now;
    }
    if (result.ok() && now == CopyWay::kReadWrite) {
      result = WriteBlock(from, from_at, to, done, want, buffers.original);
    }
    // Each block is read back at once, while both sides are in the processor's caches.
    if (result.ok()) result = CompareBlock(from, from_at, back, done, want, size, buffers, wrong);
    if (!result.ok()) return result;
    done += want;
    if (now != CopyWay::kClone) StartDiskWrites(to, flushed, done, size);
    if (progress && (done - reported >= step_ || done == size)) {
      progress(way == CopyWay::kClone ? size + done : 2 * done, 2 * size);
      reported = done;
    }
  }
  return CheckSize(back, size, wrong);
}

GuardResult PosixFileGuard::CopyThenCheck(int from, const std::vector<FilePiece>& pieces, int to,
                                          const std::string& path, uint64_t size, bool& wrong,
                                          const BackupProgress& progress) {
  Buffers buffers(std::min(kBufferSize, step_));
  const std::size_t block = buffers.original.size();
  if (progress) progress(0, 2 * size);
  GuardResult room = ReserveRoom(to, size);
  if (!room.ok()) return room;
  uint64_t flushed = 0;
  uint64_t reported = 0;
  for (uint64_t done = 0; done < size;) {
    if (StopAsked()) return Stopped();
    uint64_t from_at = 0;
    const std::size_t want = BlockOfPieces(pieces, done, size, block, from_at);
    GuardResult result = WriteBlock(from, from_at, to, done, want, buffers.original);
    if (!result.ok()) return result;
    done += want;
    StartDiskWrites(to, flushed, done, size);
    if (progress && (done - reported >= step_ || done == size)) {
      progress(done, 2 * size);
      reported = done;
    }
  }
  // Read back through a descriptor opened only now, when the whole copy is written: some file
  // systems serve a descriptor open during the writes a stale view of the last bytes.
  const int back =
      RetryInterrupted([&] { return sys_.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
  if (back < 0) return Failed("the backup cannot be opened to read it back", errno);
  GuardResult result;
  reported = 0;
  for (uint64_t done = 0; done < size && result.ok();) {
    if (StopAsked()) {
      result = Stopped();
      break;
    }
    uint64_t from_at = 0;
    const std::size_t want = BlockOfPieces(pieces, done, size, block, from_at);
    result = CompareBlock(from, from_at, back, done, want, size, buffers, wrong);
    done += want;
    if (result.ok() && progress && (done - reported >= step_ || done == size)) {
      progress(size + done, 2 * size);
      reported = done;
    }
  }
  if (result.ok()) result = CheckSize(back, size, wrong);
  sys_.close(back);
  return result;
}

GuardResult PosixFileGuard::CheckSize(int back, uint64_t size, bool& wrong) {
  struct stat info {};
  if (sys_.fstat(back, &info) != 0) return Failed("the backup cannot be examined", errno);
  const std::string problem = CopySizeProblem(static_cast<uint64_t>(info.st_size), size);
  if (problem.empty()) return {};
  wrong = true;
  return {problem, EIO};
}

int PosixFileGuard::CreateBackupFile(const std::string& stem, const std::string& kind, mode_t mode,
                                     std::string& path, std::string& temporary) {
  // O_EXCL refuses every name that exists, a link (even a dangling one) included.
  int to = -1;
  for (int counter = 1; counter <= kMostNameCounters && to < 0; ++counter) {
    path = BackupName(stem, counter, kind);
    temporary = path + std::string(kTemporarySuffix);
    // A name is taken by anything there, a link (even a dangling one) included, also by a
    // plan file left without its backup.
    const int there = sys_.open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
    const int plan =
        there >= 0 ? -1 : sys_.open((path + ".plan").c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
    if (there >= 0 || plan >= 0) {
      sys_.close(there >= 0 ? there : plan);
      errno = EEXIST;
      continue;
    }
    to = RetryInterrupted([&] {
      return sys_.open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    });
    if (to < 0 && errno != EEXIST) break;
  }
  return to;
}

PosixFileGuard::Attempt PosixFileGuard::TryBackup(int from, const struct stat& info, uint64_t size,
                                                  const std::vector<FilePiece>& pieces,
                                                  const std::string& stem, const std::string& kind,
                                                  bool plain, const BackupProgress& progress) {
  Attempt attempt;
  const int to = CreateBackupFile(stem, kind, info.st_mode & 0600, attempt.path, attempt.temporary);
  if (to < 0) {
    const int error = errno;
    attempt.result = {std::strerror(error), error};
    return attempt;
  }
  attempt.created = true;
  GuardResult& result = attempt.result;
  result = KeepLikeOpen(to, info);
  if (result.ok() && plain) {
    attempt.way = CopyWay::kReadWrite;
    result = CopyThenCheck(from, pieces, to, attempt.temporary, size, attempt.wrong, progress);
  } else if (result.ok()) {
    // The copy is read back through a descriptor of its own, as any later reader reads it.
    const int back = RetryInterrupted(
        [&] { return sys_.open(attempt.temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
    if (back < 0) {
      result = Failed("the backup cannot be opened to read it back", errno);
    } else {
      result = CopyChecked(from, pieces, to, back, size, attempt.way, attempt.wrong, progress);
      sys_.close(back);
    }
  }
  // A stop that came during the last block is taken before the long flush to disk.
  if (result.ok() && StopAsked()) result = Stopped();
  if (result.ok() && RetryInterrupted([&] { return sys_.fsync(to); }) != 0) {
    result = Failed("the backup cannot be flushed to disk", errno);
  }
  if (sys_.close(to) != 0 && result.ok()) result = Failed("the backup cannot be closed", errno);
  if (!result.ok()) sys_.unlink(attempt.temporary.c_str());
  return attempt;
}

}  // namespace

std::unique_ptr<FileGuard> MakePosixFileGuard() {
  return MakePosixFileGuard(RealPosixSyscalls(), "/proc");
}

std::unique_ptr<FileGuard> MakePosixFileGuard(const PosixSyscalls& syscalls, std::string proc_root,
                                              std::size_t step) {
  return std::make_unique<PosixFileGuard>(syscalls, std::move(proc_root), step);
}

}  // namespace zonefix::platform
