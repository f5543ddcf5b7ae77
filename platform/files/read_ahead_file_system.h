// A host file system that serves sequential reads of a file from a read-ahead window over
// another host file system. Every other call, and every read that is not sequential, goes
// straight through; results are passed on as the wrapped file system gives them.
// Shaped for speed: see the Budgets of ARCHITECTURE.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/files/host_file_system.h"

namespace zonefix::platform {

// A read at the position where the previous read of the same descriptor ended, of the same
// size, starts a window: one host read of as many whole requests of that size as fit in
// kReadAheadBytes. Later reads inside the window are copied from it; a write through the
// descriptor reaches the host at once and then updates the window with the bytes the host
// took (for bytes the reads have passed, the window lets go of them first instead), so
// nothing is held back and the window never holds a byte the file does not.
// A window read that fails or comes back short keeps the bytes it did get, and a request
// reaching beyond them is made exactly as asked, so that an error or the end of the file is
// met by the same request, with the same result, as without the window. The window read
// itself tells the critical-error hook nothing; only the exact read does. Writes through any
// other descriptor of the same file are not seen: the window belongs to one descriptor.
class ReadAheadFileSystem final : public HostFileSystem {
 public:
  static constexpr std::size_t kReadAheadBytes = 256 * 1024;  // most bytes one window holds

  // Over `inner`, which must outlive this.
  explicit ReadAheadFileSystem(HostFileSystem& inner);
  // Over `inner`, which this owns.
  explicit ReadAheadFileSystem(std::unique_ptr<HostFileSystem> inner);
  ~ReadAheadFileSystem() override;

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
  // ReadAt's answer for a read the window holds whole, as most reads of a record loop are:
  // copies the bytes and gives true. False, touching nothing, when the window does not hold
  // them.
  bool ServeFromWindow(int fd, uint8_t* buffer, std::size_t count, int64_t position) {
    const int64_t end = position + static_cast<int64_t>(count);
    if (fd != window_fd_ || position < window_start_ || end > window_end_) return false;
    last_fd_ = fd;
    last_end_ = end;
    last_count_ = count;
    std::memcpy(buffer, window_.get() + (position - window_origin_), count);
    return true;
  }
  // The wrapped file system with this one's critical-error hook in force.
  HostFileSystem& Inner();
  // Forgets the window and the sequence of `fd`, if they are its.
  void Forget(int fd);
  // Fills the window from `position` with as many whole `count`-byte pieces as fit.
  void Fill(int fd, std::size_t count, int64_t position);
  // ReadAt for a read the window does not hold: it may start a window, else goes to the host.
  HostResult ReadOutsideWindow(int fd, uint8_t* buffer, std::size_t count, int64_t position);
  // WriteAt through the window's descriptor for bytes the window holds ahead of the reads:
  // the bytes the host takes are copied into the window too.
  HostResult WriteIntoWindow(int fd, const uint8_t* buffer, std::size_t count, int64_t position);

  std::unique_ptr<HostFileSystem> owned_;  // the wrapped file system when this owns it
  HostFileSystem& inner_;                  // the wrapped file system
  std::unique_ptr<uint8_t[]> window_;      // kReadAheadBytes, made at the first window
  int window_fd_ = -1;                     // descriptor the window holds bytes of; -1: none
  int64_t window_start_ = 0;               // file position of the first byte still served
  int64_t window_end_ = 0;                 // file position just past the window's last byte
  int64_t window_origin_ = 0;              // file position of window_[0]
  int last_fd_ = -1;                       // descriptor of the last read; -1: none
  int64_t last_end_ = -1;                  // where the last read of last_fd_ ended
  std::size_t last_count_ = 0;             // bytes the last read asked for
};

}  // namespace zonefix::platform
