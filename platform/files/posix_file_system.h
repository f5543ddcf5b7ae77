// The host file system over POSIX system calls, made through one swappable table.
#pragma once

#include "platform/files/host_file_system.h"
#include "platform/files/posix_errors.h"
#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

// Retries interrupted calls and completes partial transfers in one place, and turns each
// failure into a HostResult (a HostError, device faults told to the hook) in one place. Open never
// waits for the other end of a pipe.
class PosixFileSystem : public HostFileSystem {
 public:
  // Over the host's own system calls.
  PosixFileSystem();
  // Over the given table, for fault injection.
  explicit PosixFileSystem(const PosixSyscalls& syscalls);

  HostResult Open(const std::string& path, HostAccess access) override;
  HostResult Create(const std::string& path, bool read_only) override;
  HostResult CreateNew(const std::string& path) override;
  HostResult ReadAt(int fd, uint8_t* buffer, std::size_t count, int64_t position) override;
  HostResult WriteAt(int fd, const uint8_t* buffer, std::size_t count, int64_t position) override;
  HostResult Write(int fd, const uint8_t* buffer, std::size_t count) override;
  HostResult Size(int fd) override;
  HostResult Truncate(int fd, int64_t size) override;
  HostResult Close(int fd) override;
  HostResult Stat(const std::string& path, HostFileInfo& info) override;
  HostResult ListDirectory(const std::string& path, std::vector<HostDirEntry>& entries) override;
  HostResult CurrentDirectory(std::string& path) override;
  HostResult RealPath(const std::string& path, std::string& resolved) override;
  HostResult MakeDirectory(const std::string& path) override;
  HostResult RemoveDirectory(const std::string& path) override;
  HostResult Remove(const std::string& path) override;

 private:
  using Transfer = PosixTransfer;

  // The result of a call that returned `rc`, reading errno when it is negative.
  HostResult Outcome(int64_t rc, Transfer transfer);
  // A failure with `error`, told to the hook first when it is a device fault.
  HostResult Failure(int error, int64_t done, Transfer transfer);
  // Finishes moving `count` bytes after a first call that answered `rc`, by repeating
  // `step(done)`, one system call for the bytes after the first `done`, until all are
  // through, the file ends (0) or an error strikes.
  template <typename Step>
  HostResult Complete(std::size_t count, Transfer transfer, int64_t rc, Step step);
  // The rest of ReadAt and WriteAt when their first call, answering `rc`, moved less than all.
  HostResult FinishReadAt(int fd, uint8_t* buffer, std::size_t count, int64_t position, int64_t rc);
  HostResult FinishWriteAt(int fd, const uint8_t* buffer, std::size_t count, int64_t position,
                           int64_t rc);
  // The kind of a stat(2) answer.
  static HostFileKind KindOf(mode_t mode);

  PosixSyscalls sys_;  // every system call goes through here
};

}  // namespace zonefix::platform
