#include "platform/files/posix_file_guard.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/files/posix_errors.h"

namespace zonefix::platform {
namespace {

int LockCall(int fd, int command, struct flock* lock) {
  return ::fcntl(fd, command, lock);
}
int CloneFile(int destination, int source) {
  return ::ioctl(destination, FICLONE, source);
}

const PosixGuardSyscalls kRealGuardSyscalls = {
    OpenWithMode,      ::close, ::fstat,  StatPath,  ::pread,   ::pwrite,   LockCall, CloneFile,
    ::copy_file_range, ::fsync, ::unlink, ::opendir, ::readdir, ::closedir, ::getpid, ::access,
};

// Most bytes one read or write of the copy and the check moves; kept small, as two of them
// are live during the check and the whole run stays under 4 MiB.
constexpr std::size_t kBufferSize = std::size_t{256} << 10;
// Most "-N" counters tried before a backup name is given up.
constexpr int kMostNameCounters = 9999;

// "`what`: <the host's text for `error`>", as a failed result.
GuardResult Failed(const std::string& what, int error) {
  return GuardResult{what + ": " + std::strerror(error), error};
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

// "YYYYMMDD-HHMMSS" of `now` in local time.
std::string Stamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

const PosixGuardSyscalls& RealPosixGuardSyscalls() {
  return kRealGuardSyscalls;
}

PosixFileGuard::PosixFileGuard() : PosixFileGuard(kRealGuardSyscalls, "/proc") {}

PosixFileGuard::PosixFileGuard(const PosixGuardSyscalls& syscalls, std::string proc_root,
                               std::size_t step)
    : sys_(syscalls), proc_root_(std::move(proc_root)), step_(std::max<std::size_t>(step, 1)) {}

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
    // Processes of other users, and processes that have just ended, cannot be looked into.
    DIR* fds = sys_.opendir(fd_dir.c_str());
    if (fds == nullptr) continue;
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

FileAccess PosixFileGuard::Access(const std::string& host_path) {
  FileAccess access;
  struct stat info {};
  if (sys_.stat(host_path.c_str(), &info) != 0) return access;  // the open will tell
  if (S_ISDIR(info.st_mode)) {
    access.directory = true;
    if (sys_.access(host_path.c_str(), W_OK | X_OK) != 0) {
      const int error = errno;
      access.writable = false;
      access.read_only_mount = error == EROFS;
      access.reason = std::strerror(error);
    }
    return access;
  }
  if (!S_ISREG(info.st_mode)) {
    access.disk_file = false;
    return access;
  }
  access.write_bit = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  // Opening for writing neither truncates nor locks; closing drops no lock of ours (we hold
  // open file description locks only, and none yet).
  const int fd = RetryInterrupted([&] {
    return sys_.open(host_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  });
  if (fd < 0) {
    const int error = errno;
    access.writable = false;
    access.read_only_mount = error == EROFS;
    access.reason = std::strerror(error);
    return access;
  }
  sys_.close(fd);
  return access;
}

HoldersAnswer PosixFileGuard::Holders(const std::string& host_path) {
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

GuardResult PosixFileGuard::LockWhole(int fd) {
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

GuardResult PosixFileGuard::Sync(int fd) {
  if (RetryInterrupted([&] { return sys_.fsync(fd); }) != 0) {
    return Failed("the file cannot be flushed to disk", errno);
  }
  return {};
}

GuardResult PosixFileGuard::CopyByReadWrite(int from, int to, uint64_t done, uint64_t size,
                                            const BackupProgress& progress) {
  std::vector<uint8_t> buffer(std::min(kBufferSize, step_));
  uint64_t reported = done;
  while (done < size) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), size - done));
    const ssize_t got = RetryInterrupted(
        [&] { return sys_.pread(from, buffer.data(), want, static_cast<off_t>(done)); });
    if (got < 0) return Failed("the file cannot be read", errno);
    if (got == 0) return {"the file grew shorter during the copy", EIO};
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = RetryInterrupted([&] {
        return sys_.pwrite(to, buffer.data() + put, static_cast<std::size_t>(got - put),
                           static_cast<off_t>(done) + put);
      });
      if (wrote < 0) return Failed("the backup cannot be written", errno);
      if (wrote == 0) return Failed("the backup cannot be written", ENOSPC);
      put += wrote;
    }
    done += static_cast<uint64_t>(got);
    if (progress && (done - reported >= step_ || done == size)) {
      progress(done, 2 * size);
      reported = done;
    }
  }
  return {};
}

GuardResult PosixFileGuard::Copy(int from, int to, uint64_t size, const BackupProgress& progress) {
  if (progress) progress(0, 2 * size);
  // A clone shares the file's blocks until either is written: instant, and no room taken.
  if (sys_.clone(to, from) == 0) {
    if (progress) progress(size, 2 * size);
    return {};
  }
  off_t from_at = 0;
  off_t to_at = 0;
  uint64_t done = 0;
  while (done < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(step_, size - done));
    const ssize_t copied =
        RetryInterrupted([&] { return sys_.copy_range(from, &from_at, to, &to_at, want, 0); });
    if (copied < 0) {
      const int error = errno;
      // Kernels and file systems without an in-kernel copy between these files.
      if (error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP ||
          error == EBADF) {
        return CopyByReadWrite(from, to, done, size, progress);
      }
      return Failed("the backup cannot be written", error);
    }
    if (copied == 0) return {"the file grew shorter during the copy", EIO};
    done += static_cast<uint64_t>(copied);
    if (progress) progress(done, 2 * size);
  }
  return {};
}

GuardResult PosixFileGuard::Check(int from, int to, uint64_t size, const BackupProgress& progress) {
  struct stat info {};
  if (sys_.fstat(to, &info) != 0) return Failed("the backup cannot be examined", errno);
  if (static_cast<uint64_t>(info.st_size) != size) {
    return {"the backup has " + std::to_string(info.st_size) + " bytes, the file " +
                std::to_string(size),
            EIO};
  }
  const std::size_t block = std::min(kBufferSize, step_);
  std::vector<uint8_t> original(block);
  std::vector<uint8_t> copy(block);
  bool differs = false;
  uint64_t reported = 0;
  for (uint64_t done = 0; done < size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(block, size - done));
    const auto at = static_cast<off_t>(done);
    const ssize_t got =
        RetryInterrupted([&] { return sys_.pread(from, original.data(), want, at); });
    if (got < 0) return Failed("the file cannot be read", errno);
    const ssize_t back = RetryInterrupted([&] { return sys_.pread(to, copy.data(), want, at); });
    if (back < 0) return Failed("the backup cannot be read back", errno);
    if (got != static_cast<ssize_t>(want) || back != static_cast<ssize_t>(want)) {
      return {"the file or its backup changed size during the check", EIO};
    }
    // The whole file is read either way, so that the progress runs as far on a mismatch.
    differs = differs || std::memcmp(original.data(), copy.data(), want) != 0;
    done += want;
    if (progress && (done - reported >= step_ || done == size)) {
      progress(size + done, 2 * size);
      reported = done;
    }
  }
  if (differs) return {"the backup read back differs from the file", EIO};
  return {};
}

BackupResult PosixFileGuard::MakeBackup(const std::string& host_path, const std::string& backup_dir,
                                        std::chrono::system_clock::time_point now,
                                        const BackupProgress& progress) {
  const int from = RetryInterrupted(
      [&] { return sys_.open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
  if (from < 0) {
    const int error = errno;
    return {"", host_path + " cannot be opened for the backup: " + std::strerror(error), error};
  }
  struct stat info {};
  const int error = sys_.fstat(from, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
  if (error != 0) {
    sys_.close(from);
    return {"", host_path + " is not an ordinary file that can be backed up", error};
  }
  const auto [directory, name] = SplitPath(host_path);
  const std::string folder = backup_dir.empty() ? directory : backup_dir;
  const std::string stem = Join(folder, name + "." + Stamp(now));

  // O_EXCL refuses every name that exists, a link (even a dangling one) included.
  std::string path;
  int to = -1;
  for (int counter = 1; counter <= kMostNameCounters && to < 0; ++counter) {
    path = stem + (counter == 1 ? "" : "-" + std::to_string(counter)) + ".bak";
    to = RetryInterrupted([&] {
      return sys_.open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                       info.st_mode & 0666);
    });
    if (to < 0 && errno != EEXIST) break;
  }
  if (to < 0) {
    const int error = errno;
    sys_.close(from);
    return {"", "the backup " + path + " cannot be created: " + std::strerror(error), error};
  }

  GuardResult result = Copy(from, to, static_cast<uint64_t>(info.st_size), progress);
  if (result.ok()) result = Check(from, to, static_cast<uint64_t>(info.st_size), progress);
  if (result.ok() && RetryInterrupted([&] { return sys_.fsync(to); }) != 0) {
    result = Failed("the backup cannot be flushed to disk", errno);
  }
  sys_.close(from);
  if (sys_.close(to) != 0 && result.ok()) result = Failed("the backup cannot be closed", errno);
  if (result.ok()) {
    // The new name itself is on disk only once its directory is.
    const int dir = RetryInterrupted(
        [&] { return sys_.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
    if (dir < 0 || RetryInterrupted([&] { return sys_.fsync(dir); }) != 0) {
      result = Failed("the directory " + folder + " cannot be flushed to disk", errno);
    }
    if (dir >= 0) sys_.close(dir);
  }
  if (!result.ok()) {
    sys_.unlink(path.c_str());
    return {"", "the backup " + path + " could not be made: " + result.message, result.error};
  }
  return {path, "", 0};
}

}  // namespace zonefix::platform
