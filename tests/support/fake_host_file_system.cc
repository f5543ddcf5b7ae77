#include "support/fake_host_file_system.h"

#include <algorithm>

namespace zonefix::testing {

using platform::HostResult;

void FakeHostFileSystem::FailCall(HostCall call, int error, int nth, std::size_t bytesFirst) {
  injections_.push_back({call, nth,
                         platform::PosixFailure(error, 0, platform::PosixTransfer::kOther),
                         std::nullopt, bytesFirst});
}

void FakeHostFileSystem::FaultCall(HostCall call, uint8_t deviceCode, int error, int nth) {
  injections_.push_back({call, nth,
                         platform::PosixFailure(error, 0, platform::PosixTransfer::kOther),
                         deviceCode, 0});
}

int FakeHostFileSystem::Count(HostCall call) const {
  return static_cast<int>(std::count_if(
      calls_.begin(), calls_.end(), [call](const HostCallRecord& r) { return r.call == call; }));
}

std::optional<FakeHostFileSystem::Injection> FakeHostFileSystem::Strike(HostCall call) {
  std::optional<Injection> struck;
  for (auto it = injections_.begin(); it != injections_.end();) {
    if (it->call == call && --it->remaining == 0) {
      if (it->deviceCode) ReportDeviceFault(*it->deviceCode);
      if (!it->failure.ok() && !struck) struck = *it;
      it = injections_.erase(it);
    } else {
      ++it;
    }
  }
  return struck;
}

HostResult FakeHostFileSystem::Served(HostCallRecord record, HostResult result) {
  record.error = result.error;
  calls_.push_back(std::move(record));
  return result;
}

HostResult FakeHostFileSystem::Open(const std::string& path, platform::HostAccess access) {
  return Answer({HostCall::kOpen, path}, [&] { return real_.Open(path, access); });
}

HostResult FakeHostFileSystem::Create(const std::string& path, bool readOnly) {
  return Answer({HostCall::kCreate, path}, [&] { return real_.Create(path, readOnly); });
}

HostResult FakeHostFileSystem::CreateNew(const std::string& path) {
  return Answer({HostCall::kCreateNew, path}, [&] { return real_.CreateNew(path); });
}

HostResult FakeHostFileSystem::ReadAt(int fd, uint8_t* buffer, std::size_t count,
                                      int64_t position) {
  return Answer({HostCall::kRead, "", fd, static_cast<int64_t>(count), position},
                [&] { return real_.ReadAt(fd, buffer, count, position); });
}

HostResult FakeHostFileSystem::WriteAt(int fd, const uint8_t* buffer, std::size_t count,
                                       int64_t position) {
  return AnswerWrite({HostCall::kWrite, "", fd, static_cast<int64_t>(count), position}, count,
                     [&](std::size_t bytes) { return real_.WriteAt(fd, buffer, bytes, position); });
}

HostResult FakeHostFileSystem::Write(int fd, const uint8_t* buffer, std::size_t count) {
  return AnswerWrite({HostCall::kWrite, "", fd, static_cast<int64_t>(count)}, count,
                     [&](std::size_t bytes) { return real_.Write(fd, buffer, bytes); });
}

HostResult FakeHostFileSystem::Size(int fd) {
  return Answer({HostCall::kSize, "", fd}, [&] { return real_.Size(fd); });
}

HostResult FakeHostFileSystem::Truncate(int fd, int64_t size) {
  return Answer({HostCall::kTruncate, "", fd, size}, [&] { return real_.Truncate(fd, size); });
}

HostResult FakeHostFileSystem::Close(int fd) {
  const HostCallRecord record{HostCall::kClose, "", fd};
  // A struck close still releases the descriptor, as the host does.
  if (auto hit = Strike(HostCall::kClose)) {
    real_.Close(fd);
    return Served(record, hit->failure);
  }
  return Served(record, real_.Close(fd));
}

HostResult FakeHostFileSystem::Stat(const std::string& path, platform::HostFileInfo& info) {
  return Answer({HostCall::kStat, path}, [&] { return real_.Stat(path, info); });
}

HostResult FakeHostFileSystem::ListDirectory(const std::string& path,
                                             std::vector<platform::HostDirEntry>& entries) {
  return Answer({HostCall::kList, path}, [&] { return real_.ListDirectory(path, entries); });
}

HostResult FakeHostFileSystem::CurrentDirectory(std::string& path) {
  return Answer({HostCall::kCurrentDirectory, working_}, [&] {
    path = working_;
    return HostResult{};
  });
}

HostResult FakeHostFileSystem::RealPath(const std::string& path, std::string& resolved) {
  return Answer({HostCall::kRealPath, path}, [&] { return real_.RealPath(path, resolved); });
}

HostResult FakeHostFileSystem::MakeDirectory(const std::string& path) {
  return Answer({HostCall::kMakeDirectory, path}, [&] { return real_.MakeDirectory(path); });
}

HostResult FakeHostFileSystem::RemoveDirectory(const std::string& path) {
  return Answer({HostCall::kRemoveDirectory, path}, [&] { return real_.RemoveDirectory(path); });
}

HostResult FakeHostFileSystem::Remove(const std::string& path) {
  return Answer({HostCall::kRemove, path}, [&] { return real_.Remove(path); });
}

}  // namespace zonefix::testing
