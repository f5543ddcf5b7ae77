#include "platform/files/read_ahead_file_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zonefix::platform {

ReadAheadFileSystem::ReadAheadFileSystem(HostFileSystem& inner) : inner_(inner) {}

ReadAheadFileSystem::ReadAheadFileSystem(std::unique_ptr<HostFileSystem> inner)
    : owned_(std::move(inner)), inner_(*owned_) {}

ReadAheadFileSystem::~ReadAheadFileSystem() = default;

HostFileSystem& ReadAheadFileSystem::Inner() {
  inner_.set_critical_error_hook(critical_error_hook());
  return inner_;
}

void ReadAheadFileSystem::Forget(int fd) {
  if (window_fd_ == fd) {
    window_fd_ = -1;
    window_end_ = window_start_;
  }
  if (last_fd_ == fd) last_fd_ = -1;
}

void ReadAheadFileSystem::Fill(int fd, std::size_t count, int64_t position) {
  if (!window_) window_ = std::unique_ptr<uint8_t[]>(new uint8_t[kReadAheadBytes]);
  window_fd_ = -1;
  const std::size_t wanted = kReadAheadBytes / count * count;
  // Quietly: a fault in the window is told by the exact read that meets it, if any does.
  inner_.set_critical_error_hook(nullptr);
  const HostResult read = inner_.ReadAt(fd, window_.get(), wanted, position);
  inner_.set_critical_error_hook(critical_error_hook());
  if (read.value <= 0) return;
  window_fd_ = fd;
  window_origin_ = position;
  window_start_ = position;
  window_end_ = position + read.value;
}

HostResult ReadAheadFileSystem::ReadAt(int fd, uint8_t* buffer, std::size_t count,
                                       int64_t position) {
  if (ServeFromWindow(fd, buffer, count, position)) return HostResult{static_cast<int64_t>(count)};
  return ReadOutsideWindow(fd, buffer, count, position);
}

HostResult ReadAheadFileSystem::ReadOutsideWindow(int fd, uint8_t* buffer, std::size_t count,
                                                  int64_t position) {
  const bool sequential = fd == last_fd_ && position == last_end_ && count == last_count_;
  last_fd_ = fd;
  last_count_ = count;
  if (sequential && count > 0 && count <= kReadAheadBytes / 2) {
    Fill(fd, count, position);
    if (ServeFromWindow(fd, buffer, count, position)) {
      return HostResult{static_cast<int64_t>(count)};
    }
  }
  const HostResult read = Inner().ReadAt(fd, buffer, count, position);
  last_end_ = position + read.value;
  return read;
}

HostResult ReadAheadFileSystem::WriteAt(int fd, const uint8_t* buffer, std::size_t count,
                                        int64_t position) {
  if (fd == window_fd_) {
    // The bytes to be written, where they overlap the window.
    const int64_t from = std::max(position, window_start_);
    const int64_t to = std::min(position + static_cast<int64_t>(count), window_end_);
    if (from < to) {
      if (fd != last_fd_ || to > last_end_) return WriteIntoWindow(fd, buffer, count, position);
      // Bytes the reads have passed, as when a record just read is written back: the window
      // lets go of everything up to them before the write, so a later read of them goes to
      // the host whatever part of them the host takes, and the reads ahead are still served
      // without a copy.
      window_start_ = to;
    }
  }
  return Inner().WriteAt(fd, buffer, count, position);
}

HostResult ReadAheadFileSystem::WriteIntoWindow(int fd, const uint8_t* buffer, std::size_t count,
                                                int64_t position) {
  const HostResult written = Inner().WriteAt(fd, buffer, count, position);
  if (written.value <= 0) return written;
  // The bytes the host took, where they overlap the window.
  const int64_t from = std::max(position, window_start_);
  const int64_t to = std::min(position + written.value, window_end_);
  if (from < to) {
    std::memcpy(window_.get() + (from - window_origin_), buffer + (from - position),
                static_cast<std::size_t>(to - from));
  }
  return written;
}

HostResult ReadAheadFileSystem::Write(int fd, const uint8_t* buffer, std::size_t count) {
  Forget(fd);  // where the descriptor's own position lies is the host's to know
  return Inner().Write(fd, buffer, count);
}

HostResult ReadAheadFileSystem::Truncate(int fd, int64_t size) {
  Forget(fd);  // the window may hold bytes the file no longer has
  return Inner().Truncate(fd, size);
}

HostResult ReadAheadFileSystem::Close(int fd) {
  Forget(fd);
  return Inner().Close(fd);
}

HostResult ReadAheadFileSystem::Open(const std::string& path, HostAccess access) {
  return Inner().Open(path, access);
}
HostResult ReadAheadFileSystem::Create(const std::string& path, bool read_only) {
  return Inner().Create(path, read_only);
}
HostResult ReadAheadFileSystem::CreateNew(const std::string& path) {
  return Inner().CreateNew(path);
}
HostResult ReadAheadFileSystem::Size(int fd) {
  return Inner().Size(fd);
}
HostResult ReadAheadFileSystem::Stat(const std::string& path, HostFileInfo& info) {
  return Inner().Stat(path, info);
}
HostResult ReadAheadFileSystem::ListDirectory(const std::string& path,
                                              std::vector<HostDirEntry>& entries) {
  return Inner().ListDirectory(path, entries);
}
HostResult ReadAheadFileSystem::CurrentDirectory(std::string& path) {
  return Inner().CurrentDirectory(path);
}
HostResult ReadAheadFileSystem::RealPath(const std::string& path, std::string& resolved) {
  return Inner().RealPath(path, resolved);
}
HostResult ReadAheadFileSystem::MakeDirectory(const std::string& path) {
  return Inner().MakeDirectory(path);
}
HostResult ReadAheadFileSystem::RemoveDirectory(const std::string& path) {
  return Inner().RemoveDirectory(path);
}
HostResult ReadAheadFileSystem::Remove(const std::string& path) {
  return Inner().Remove(path);
}

}  // namespace zonefix::platform
