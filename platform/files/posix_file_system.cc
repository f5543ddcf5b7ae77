/*
 * Carries out file and directory operations as POSIX system calls made through the table held in
 * sys_. Calls with a plain return code go through Outcome, which reads errno and hands errors to
 * Failure; Failure converts them with PosixFailure and reports device faults. Reads and writes
 * share Complete, which repeats a short transfer until the count is met, a call answers 0 or an
 * error comes. Because errors travel in errno, it must be read or saved before another call can
 * overwrite it. Descriptors returned by the opening methods belong to the caller, who releases
 * them with Close.
 */
#include "platform/files/posix_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zonefix::platform {
namespace {

// `directory` and `name` joined by one "/".
std::string Join(const std::string& directory, const std::string& name) {
  // "/" and "etc" give "/etc", not "//etc"; "/usr" and "lib" give "/usr/lib". An empty directory
  // gives "/lib", a path from the root.
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace

PosixFileSystem::PosixFileSystem() : sys_(RealPosixSyscalls()) {}

PosixFileSystem::PosixFileSystem(const PosixSyscalls& syscalls) : sys_(syscalls) {}

HostResult PosixFileSystem::Failure(int error, int64_t done, Transfer transfer) {
  const HostResult failure = PosixFailure(error, done, transfer);
  if (failure.error == HostError::kDeviceFault) ReportDeviceFault(failure.device_code);
  return failure;
}

HostResult PosixFileSystem::Outcome(int64_t rc, Transfer transfer) {
  // errno is still that of the call that produced rc, since the argument is evaluated just before
  // entry; nothing that may set errno belongs in between. Success keeps rc as the value, such as a
  // descriptor or an offset.
  if (rc < 0) return Failure(errno, 0, transfer);
  return HostResult{rc};
}

HostFileKind PosixFileSystem::KindOf(mode_t mode) {
  if (S_ISREG(mode)) return HostFileKind::kRegular;
  if (S_ISDIR(mode)) return HostFileKind::kDirectory;
  return HostFileKind::kOther;
}

HostResult PosixFileSystem::Open(const std::string& path, HostAccess access) {
  const int flags = access == HostAccess::kRead    ? O_RDONLY
                    : access == HostAccess::kWrite ? O_WRONLY
                                                   : O_RDWR;
  // Without waiting, so that a pipe with no writer opens at once and cannot hold the run in
  // an open that a stop signal only interrupts; its transfers wait as usual afterwards.
  const int64_t opened =
      RetryInterrupted([&] { return sys_.open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0); });
  if (opened < 0) return Failure(errno, 0, Transfer::kOther);
  const int fd = static_cast<int>(opened);
  // A directory opens for reading on POSIX; as a file it is refused.
  struct stat info {};
  if (sys_.fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    // The open succeeded, so the descriptor has to be released here: the caller gets only an error
    // and has nothing to close.
    sys_.close(fd);
    return PosixFailure(EISDIR, 0, Transfer::kOther);
  }
  const int status = sys_.fcntl(fd, F_GETFL, 0);
  // Only O_NONBLOCK is cleared from the flags just read, so the other status flags stay as they
  // were.
  if (status < 0 || sys_.fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
    // Saved first, because close may overwrite errno and the caller would then see the wrong
    // reason.
    const int error = errno;
    sys_.close(fd);
    return Failure(error, 0, Transfer::kOther);
  }
  return HostResult{opened};
}

HostResult PosixFileSystem::Create(const std::string& path, bool read_only) {
  // The mode counts only when the file is created, and the umask reduces it. With 0444 the
  // descriptor returned here can still write; the permission binds later opens.
  const mode_t mode = read_only ? 0444 : 0666;
  return Outcome(RetryInterrupted([&] {
                   return sys_.open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
                 }),
                 Transfer::kOther);
}

HostResult PosixFileSystem::CreateNew(const std::string& path) {
  return Outcome(RetryInterrupted([&] {
                   // O_EXCL with O_CREAT makes the check and the creation one step: an existing
                   // name fails with EEXIST and its contents are untouched.
                   return sys_.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                 }),
                 Transfer::kOther);
}

template <typename Step>
HostResult PosixFileSystem::Complete(std::size_t count, Transfer transfer, int64_t rc, Step step) {
  std::size_t done = 0;
  const auto next = [&] { return static_cast<int64_t>(step(done)); };
  // The first call, made by the caller, is retried like the others when interrupted.
  if (rc < 0 && errno == EINTR) rc = RetryInterrupted(next);
  while (rc > 0) {
    // With count 100 and a first rc of 40, done becomes 40 and the next step asks for the
    // remaining 60. If that answers 60, the loop ends at 100; if it answers 0, the result is a
    // successful 40, so callers must compare the value with the count.
    done += static_cast<std::size_t>(rc);
    if (done >= count) break;
    rc = RetryInterrupted(next);
  }
  // Bytes moved before the error are reported with it: 40 written and then a full disk gives a
  // failure with done at 40.
  if (rc < 0) return Failure(errno, static_cast<int64_t>(done), transfer);
  // All through, or 0: the end of the file, or the host accepts no more.
  return HostResult{static_cast<int64_t>(done)};
}

// ReadAt and WriteAt make their first call themselves: most transfers go whole with it.
HostResult PosixFileSystem::ReadAt(int fd, uint8_t* buffer, std::size_t count, int64_t position) {
  // A count of 0 makes no system call and leaves through the fast path below, as 0 equals the
  // count.
  const int64_t rc = count == 0 ? 0 : sys_.pread(fd, buffer, count, static_cast<off_t>(position));
  if (rc == static_cast<int64_t>(count)) [[likely]] {
    return HostResult{rc};
  }
  return FinishReadAt(fd, buffer, count, position, rc);
}

HostResult PosixFileSystem::FinishReadAt(int fd, uint8_t* buffer, std::size_t count,
                                         int64_t position, int64_t rc) {
  return Complete(count, Transfer::kRead, rc, [&](std::size_t done) {
    // Buffer, count and position advance together by done; pread takes its offset explicitly and
    // leaves the descriptor's own offset alone.
    return sys_.pread(fd, buffer + done, count - done, static_cast<off_t>(position + done));
  });
}

HostResult PosixFileSystem::WriteAt(int fd, const uint8_t* buffer, std::size_t count,
                                    int64_t position) {
  const int64_t rc = count == 0 ? 0 : sys_.pwrite(fd, buffer, count, static_cast<off_t>(position));
  if (rc == static_cast<int64_t>(count)) [[likely]] {
    return HostResult{rc};
  }
  return FinishWriteAt(fd, buffer, count, position, rc);
}

HostResult PosixFileSystem::FinishWriteAt(int fd, const uint8_t* buffer, std::size_t count,
                                          int64_t position, int64_t rc) {
  return Complete(count, Transfer::kWrite, rc, [&](std::size_t done) {
    return sys_.pwrite(fd, buffer + done, count - done, static_cast<off_t>(position + done));
  });
}

HostResult PosixFileSystem::Write(int fd, const uint8_t* buffer, std::size_t count) {
  if (count == 0) return HostResult{};
  // No position is passed on: write advances the descriptor's own offset, so each further step
  // continues where the last one stopped.
  return Complete(count, Transfer::kWrite, sys_.write(fd, buffer, count),
                  [&](std::size_t done) { return sys_.write(fd, buffer + done, count - done); });
}

HostResult PosixFileSystem::Size(int fd) {
  struct stat info {};
  if (sys_.fstat(fd, &info) < 0) return Failure(errno, 0, Transfer::kOther);
  if (S_ISREG(info.st_mode)) return HostResult{static_cast<int64_t>(info.st_size)};
  // Anything else is asked where its end is, as a move to the end would find it: a device
  // answers, a pipe has none (ESPIPE).
  return Outcome(RetryInterrupted([&] { return sys_.lseek(fd, 0, SEEK_END); }), Transfer::kOther);
}

HostResult PosixFileSystem::Truncate(int fd, int64_t size) {
  return Outcome(RetryInterrupted([&] { return sys_.ftruncate(fd, static_cast<off_t>(size)); }),
                 Transfer::kWrite);
}

HostResult PosixFileSystem::Close(int fd) {
  // No retry: the descriptor is released even when close reports an interruption.
  if (sys_.close(fd) < 0 && errno != EINTR) return Failure(errno, 0, Transfer::kOther);
  return HostResult{};
}

HostResult PosixFileSystem::Stat(const std::string& path, HostFileInfo& info) {
  struct stat answer {};
  const HostResult result =
      Outcome(RetryInterrupted([&] { return sys_.stat(path.c_str(), &answer); }), Transfer::kOther);
  // On failure the caller's info is left unchanged.
  if (!result.ok()) return result;
  info.kind = KindOf(answer.st_mode);
  info.size = static_cast<int64_t>(answer.st_size);
  return result;
}

HostResult PosixFileSystem::ListDirectory(const std::string& path,
                                          std::vector<HostDirEntry>& entries) {
  DIR* dir = RetryInterrupted([&] { return sys_.opendir(path.c_str()); });
  if (dir == nullptr) return Failure(errno, 0, Transfer::kOther);
  // Cleared only once the directory is open, so a failed open leaves the caller's list as it was.
  entries.clear();
  HostResult result;
  while (true) {
    // readdir returns null both at the end and on an error, and sets errno only for the error; a
    // value left by an earlier stat would pass for one.
    errno = 0;
    const struct dirent* entry = sys_.readdir(dir);
    if (entry == nullptr) {
      // Entries gathered before the error stay in the list beside the failure.
      if (errno != 0) result = Failure(errno, 0, Transfer::kRead);
      break;
    }
    // Copied, since the next readdir may overwrite the entry.
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    HostDirEntry found{name, HostFileKind::kOther};
    if (entry->d_type == DT_REG) {
      found.kind = HostFileKind::kRegular;
    } else if (entry->d_type == DT_DIR) {
      found.kind = HostFileKind::kDirectory;
    } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      // Some file systems give no type, and a link has to be followed to learn its target's kind;
      // stat answers both. If it fails other than with ENOENT, the entry stays listed as kOther.
      struct stat info {};
      if (sys_.stat(Join(path, name).c_str(), &info) == 0) {
        found.kind = KindOf(info.st_mode);
      } else if (errno == ENOENT) {
        continue;  // a link to nothing names nothing
      }
    }
    entries.push_back(std::move(found));
  }
  sys_.closedir(dir);
  return result;
}

HostResult PosixFileSystem::CurrentDirectory(std::string& path) {
  std::string buffer(256, '\0');
  while (sys_.getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return Failure(errno, 0, Transfer::kOther);
    // The buffer grows 256, 512, 1024 and so on until the path and its terminating null fit.
    buffer.resize(buffer.size() * 2);
  }
  // Assigning from c_str() stops at the null, leaving out the unused rest of the buffer.
  path.assign(buffer.c_str());
  return HostResult{};
}

HostResult PosixFileSystem::RealPath(const std::string& path, std::string& resolved) {
  char* answer = sys_.realpath(path.c_str(), nullptr);
  if (answer == nullptr) return Failure(errno, 0, Transfer::kOther);
  resolved.assign(answer);
  // Given a null buffer, realpath allocates the answer with malloc, so it is freed here after
  // copying.
  std::free(answer);
  return HostResult{};
}

HostResult PosixFileSystem::MakeDirectory(const std::string& path) {
  return Outcome(RetryInterrupted([&] { return sys_.mkdir(path.c_str(), 0777); }),
                 Transfer::kOther);
}

HostResult PosixFileSystem::RemoveDirectory(const std::string& path) {
  return Outcome(RetryInterrupted([&] { return sys_.rmdir(path.c_str()); }), Transfer::kOther);
}

HostResult PosixFileSystem::Remove(const std::string& path) {
  return Outcome(RetryInterrupted([&] { return sys_.unlink(path.c_str()); }), Transfer::kOther);
}

}  // namespace zonefix::platform
