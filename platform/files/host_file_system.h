// The host file system as the DOS layer sees it: descriptor-level calls on host paths, each
// answering a value or a HostError, plus the hook through which device faults
// are reported while they happen (the host's counterpart of the DOS critical-error call).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/host_error.h"

namespace zonefix::platform {

// Action codes a critical-error hook answers with.
inline constexpr int kActionIgnore = 0;
inline constexpr int kActionRetry = 1;
inline constexpr int kActionAbort = 2;
inline constexpr int kActionFail = 3;

// Told of every device fault while it is installed; answers an action code.
class CriticalErrorHook {
 public:
  virtual ~CriticalErrorHook() = default;
  // Hears the device code of a fault in progress and answers what to do with the call.
  virtual int OnCriticalError(uint8_t device_code) = 0;
};

enum class HostFileKind {
  kRegular,    // an ordinary file
  kDirectory,  // a directory
  kOther,      // a device, pipe or socket
};

enum class HostAccess { kRead, kWrite, kReadWrite };

struct HostFileInfo {
  HostFileKind kind = HostFileKind::kRegular;  // what the name is
  int64_t size = 0;                            // bytes, for an ordinary file
};

struct HostDirEntry {
  std::string name;                            // the host's own spelling, never "." or ".."
  HostFileKind kind = HostFileKind::kRegular;  // what the entry is
};

// Abstract so that tests can inject host errors and device faults; answers and records.
// Every call that fails with a device fault first tells the installed hook, then fails:
// this host can neither retry nor ignore a fault, whatever the hook answers.
class HostFileSystem {
 public:
  virtual ~HostFileSystem() = default;

  // Opens an existing file (never a directory: kIsDirectory); the value is the descriptor.
  virtual HostResult Open(const std::string& path, HostAccess access) = 0;
  // Creates a file for reading and writing, or cuts an existing one to length 0.
  virtual HostResult Create(const std::string& path, bool read_only) = 0;
  // Creates a file for writing that does not exist yet; kExists when the name is taken, also
  // by a link, so that nothing already there is ever written.
  virtual HostResult CreateNew(const std::string& path) = 0;
  // Reads up to `count` bytes from byte `position` on; fewer only at the end of the file or
  // with an error. The descriptor's own position is neither used nor moved.
  virtual HostResult ReadAt(int fd, uint8_t* buffer, std::size_t count, int64_t position) = 0;
  // Writes `count` bytes from byte `position` on, leaving the descriptor's own position; on an
  // error the value still gives the bytes written before it.
  virtual HostResult WriteAt(int fd, const uint8_t* buffer, std::size_t count,
                             int64_t position) = 0;
  // Writes `count` bytes at the descriptor's position; on an error the value still gives the
  // bytes written before it.
  virtual HostResult Write(int fd, const uint8_t* buffer, std::size_t count) = 0;
  // The size in bytes of the open file: where its end is.
  virtual HostResult Size(int fd) = 0;
  // Cuts the open file back to `size` bytes.
  virtual HostResult Truncate(int fd, int64_t size) = 0;
  // Releases the descriptor, also when the host reports an error.
  virtual HostResult Close(int fd) = 0;
  // Describes the object a path names, following links.
  virtual HostResult Stat(const std::string& path, HostFileInfo& info) = 0;
  // Lists a directory's entries, without "." and "..", in no particular order; a link whose
  // target does not exist is left out, as it names nothing.
  virtual HostResult ListDirectory(const std::string& path, std::vector<HostDirEntry>& entries) = 0;
  // Gives the process's working directory as an absolute path.
  virtual HostResult CurrentDirectory(std::string& path) = 0;
  // Gives the absolute path of an existing object with every link, "." and ".." resolved.
  virtual HostResult RealPath(const std::string& path, std::string& resolved) = 0;
  // Makes a directory.
  virtual HostResult MakeDirectory(const std::string& path) = 0;
  // Removes an empty directory.
  virtual HostResult RemoveDirectory(const std::string& path) = 0;
  // Removes the name of a file (a link itself, never what it points to).
  virtual HostResult Remove(const std::string& path) = 0;

  // The hook in force (nullptr: none; a device fault then simply fails the call).
  CriticalErrorHook* critical_error_hook() const { return hook_; }
  // Puts `hook` in force, as the DOS layer does around each of its services.
  void set_critical_error_hook(CriticalErrorHook* hook) { hook_ = hook; }

 protected:
  // Tells the hook in force, if any, of a device fault.
  void ReportDeviceFault(uint8_t device_code) {
    if (hook_ != nullptr) hook_->OnCriticalError(device_code);
  }

 private:
  CriticalErrorHook* hook_ = nullptr;  // the host's critical-error vector
};

}  // namespace zonefix::platform
