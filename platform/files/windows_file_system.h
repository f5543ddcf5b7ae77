// The host file system over the Win32 file calls, with UTF-8 names and long paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/host_file_system.h"

namespace zonefix::platform {

// Descriptors are small numbers from 3 up, each standing for one open Win32 handle. Every
// name is made absolute and given the "\\?\" prefix, so no path length limit applies.
// Transfers at a position use OVERLAPPED offsets; Write keeps a position of its own per
// descriptor, so that neither moves the other. Windows errors are mapped in MapWindowsError.
class WindowsFileSystem : public HostFileSystem {
 public:
  WindowsFileSystem() = default;
  // Closes every descriptor still open.
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  HostResult Open(const std::string& path, HostAccess access) override;
  HostResult Create(const std::string& path, bool read_only) override;
  HostResult CreateNew(const std::string& path) override;
  HostResult ReadAt(int fd, uint8_t* buffer, std::size_t count, int64_t position) override;
  HostResult WriteAt(int fd, const uint8_t* buffer, std::size_t count, int64_t position) override;
  HostResult Write(int fd, const uint8_t* buffer, std::size_t count) override;
  HostResult Size(int fd) override;
  HostResult Truncate(int fd, int64_t size) override;
  // The Win32 handle behind descriptor `fd`, or null when it is none of this file system's.
  void* HandleOf(int fd);
  HostResult Close(int fd) override;
  HostResult Stat(const std::string& path, HostFileInfo& info) override;
  HostResult ListDirectory(const std::string& path, std::vector<HostDirEntry>& entries) override;
  HostResult CurrentDirectory(std::string& path) override;
  HostResult RealPath(const std::string& path, std::string& resolved) override;
  HostResult MakeDirectory(const std::string& path) override;
  HostResult RemoveDirectory(const std::string& path) override;
  HostResult Remove(const std::string& path) override;

 private:
  enum class Transfer { kRead, kWrite, kOther };  // picks the device code of an I/O error

  struct Slot {
    void* handle = nullptr;  // the Win32 handle; null for a free slot
    int64_t position = 0;    // where Write goes on next
    bool disk = false;       // a disk file, with positions; else a device or pipe
  };

  // The failure Windows reported last (GetLastError), told to the hook when it is a fault.
  HostResult LastFailure(int64_t done, Transfer transfer);
  // A failure for Windows error `code`, told to the hook first when it is a device fault.
  HostResult Failure(uint32_t code, int64_t done, Transfer transfer);
  // Opens `path` with CreateFileW and gives it a descriptor.
  HostResult OpenHandle(const std::string& path, uint32_t access, uint32_t disposition,
                        uint32_t attributes, bool refuse_directory);
  // Runs the Win32 call `call` (true on success) on the long form of `path`.
  template <typename Call>
  HostResult OnName(const std::string& path, Call call);
  // The slot of an open descriptor, or null.
  Slot* Find(int fd);
  // Moves `count` bytes at `position` (or at the handle's own position when it is negative),
  // one call per piece, until all are through, the file ends or an error strikes.
  HostResult Move(int fd, uint8_t* data, std::size_t count, int64_t position, bool write);

  std::vector<Slot> slots_;  // slot i is descriptor i + 3
};

// The name Win32 calls are given for `path`: absolute, "\\?\"-prefixed (UNC as
// "\\?\UNC\server\share"), in UTF-16. Empty when `path` is not valid UTF-8, with `error`
// set to the Windows error code.
std::wstring WindowsLongPath(const std::string& path, uint32_t& error);

// `path` without the "\\?\" prefix GetFinalPathNameByHandleW puts before it, as UTF-8.
std::string WithoutLongPrefix(const std::wstring& path);

}  // namespace zonefix::platform
