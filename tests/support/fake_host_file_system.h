// A host file system for tests: it serves every call from files of its own in memory (the
// default of DosFixture, for tests that need only file contents) or from the real file system
// (over a TempDir, for tests that need links, pipes or devices), records each call, and lets
// a test inject host errors and device faults at a chosen call. The working directory it
// reports is set by the test.
//
//   FakeHostFileSystem fs(Storage::kMemory);
//   fs.memory_scratch().WriteFile("WC30/RODEDEZU.DAT", bytes);  // at /scratch/WC30/...
//   fs.FailCall(HostCall::kWrite, HostError::kDeviceFault, 3);  // the 3rd write from now fails
//   fs.FailCall(HostCall::kSize, HostError::kBadHandle);     // the next size query fails
//   fs.FailCall(HostCall::kWrite, HostError::kNoSpace, 1, 4);  // stores 4 bytes, then fails
//   fs.ShortenWrite(1, 4);                 // the next write stores 4 bytes and says it is done
//   fs.FaultCall(HostCall::kRead, kDeviceReadFault); // the hook hears 0Bh, the read fails
//   fs.FaultCall(HostCall::kStat, kDeviceNotReady, HostError::kNone);  // heard, then served
//
// The disk mode stands on the POSIX file system and exists on POSIX hosts only.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/host_error.h"
#include "platform/files/host_file_system.h"
#ifndef _WIN32
#include "platform/files/posix_errors.h"
#include "platform/files/posix_file_system.h"
#endif
#include "support/scratch_files.h"

namespace zonefix::testing {

enum class HostCall {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kSize,
  kClose,
  kStat,
  kList,
  kCurrentDirectory,
  kMakeDirectory,
  kRemoveDirectory,
  kCreateNew,
  kRealPath,
  kRemove,
  kTruncate,
};

// One call the fake served.
struct HostCallRecord {
  HostCall call;       // which call
  std::string path;    // its path, for calls by path
  int fd = -1;         // its descriptor, for calls by descriptor
  int64_t amount = 0;  // bytes asked for (read, write)
  int64_t at = -1;     // where a positioned read or write starts; -1 for every other call
  platform::HostError error = platform::HostError::kNone;  // the error it answered
};

// Where a FakeHostFileSystem keeps its files.
enum class Storage {
  kMemory,  // in memory, below /scratch
  kDisk,    // on the real file system
};

class FakeHostFileSystem : public platform::HostFileSystem {
 public:
  explicit FakeHostFileSystem(Storage storage = Storage::kDisk);
  ~FakeHostFileSystem() override;
  FakeHostFileSystem(const FakeHostFileSystem&) = delete;
  FakeHostFileSystem& operator=(const FakeHostFileSystem&) = delete;

#ifndef _WIN32
  // Serves the real file system through `syscalls` from now on, to inject host behaviour
  // below the POSIX file system; only for Storage::kDisk.
  void UseSyscalls(const platform::PosixSyscalls& syscalls) {
    real_ = std::make_unique<platform::PosixFileSystem>(syscalls);
  }
#endif

  // The scratch directory /scratch of a file system in memory, for setting files up and
  // reading them back; only for Storage::kMemory.
  ScratchFiles& memory_scratch() {
    return *scratch_;
  }

  // The `nth` call of kind `call` from now (1 = the next one) fails with `error`, as the
  // host's file system gives it, without reaching the host; a write stores its first
  // `bytes_first` bytes before failing.
  void FailCall(HostCall call, platform::HostError error, int nth = 1, std::size_t bytes_first = 0);
  // The `nth` write from now stores only its first `bytes` bytes and reports them as done,
  // without an error: a short transfer that the host calls a success.
  void ShortenWrite(int nth, std::size_t bytes);
  // The `nth` call of kind `call` from now meets a device fault: the critical-error hook in
  // force hears `device_code`, then the call fails with `error`, or is served when it is kNone.
  void FaultCall(HostCall call, uint8_t device_code,
                 platform::HostError error = platform::HostError::kDeviceFault, int nth = 1);

  // The directory CurrentDirectory answers.
  void SetWorkingDirectory(std::string path) {
    working_ = std::move(path);
  }

  // The calls served so far, oldest first.
  const std::vector<HostCallRecord>& calls() const {
    return calls_;
  }
  // How many calls of kind `call` were served.
  int Count(HostCall call) const;
  // Forgets the calls served so far.
  void ClearCalls() {
    calls_.clear();
  }

  platform::HostResult Open(const std::string& path, platform::HostAccess access) override;
  platform::HostResult Create(const std::string& path, bool read_only) override;
  platform::HostResult CreateNew(const std::string& path) override;
  platform::HostResult ReadAt(int fd, uint8_t* buffer, std::size_t count,
                              int64_t position) override;
  platform::HostResult WriteAt(int fd, const uint8_t* buffer, std::size_t count,
                               int64_t position) override;
  platform::HostResult Write(int fd, const uint8_t* buffer, std::size_t count) override;
  platform::HostResult Size(int fd) override;
  platform::HostResult Truncate(int fd, int64_t size) override;
  platform::HostResult Close(int fd) override;
  platform::HostResult Stat(const std::string& path, platform::HostFileInfo& info) override;
  platform::HostResult ListDirectory(const std::string& path,
                                     std::vector<platform::HostDirEntry>& entries) override;
  platform::HostResult CurrentDirectory(std::string& path) override;
  platform::HostResult RealPath(const std::string& path, std::string& resolved) override;
  platform::HostResult MakeDirectory(const std::string& path) override;
  platform::HostResult RemoveDirectory(const std::string& path) override;
  platform::HostResult Remove(const std::string& path) override;

 private:
  struct Injection {
    HostCall call;                       // the kind of call it strikes
    int remaining;                       // calls of that kind until it strikes
    platform::HostResult failure;        // what the call fails with; ok(): served
    std::optional<uint8_t> device_code;  // told to the hook first, for a device fault
    std::size_t bytes_first;             // bytes a failing write stores first
    bool shortened = false;              // a write that stores bytes_first and succeeds
  };

  // The injection that strikes this call, if any, after telling the hook of a device fault.
  std::optional<Injection> Strike(HostCall call);
  // Records `record` with the error of `result` and passes `result` on.
  platform::HostResult Served(HostCallRecord record, platform::HostResult result);
  // Has `write` store the bytes of a write (all of them, or those a struck write stores
  // before failing) and records it.
  template <typename Store>
  platform::HostResult AnswerWrite(HostCallRecord record, std::size_t count, Store write) {
    if (auto hit = Strike(HostCall::kWrite)) {
      const platform::HostResult stored = write(std::min(count, hit->bytes_first));
      platform::HostResult failure = hit->failure;
      failure.value = stored.value;
      return Served(std::move(record), failure);
    }
    return Served(std::move(record), write(count));
  }
  // Fails the call when an injection strikes it, else has `serve` answer it; records it.
  template <typename Serve>
  platform::HostResult Answer(HostCallRecord record, Serve serve) {
    if (auto hit = Strike(record.call)) return Served(std::move(record), hit->failure);
    return Served(std::move(record), serve());
  }

  class MemoryFiles;
  class MemoryScratch;

  std::unique_ptr<platform::HostFileSystem> real_;  // serves every call that is not struck
  std::unique_ptr<ScratchFiles> scratch_;           // the files in memory, for kMemory
  std::vector<Injection> injections_;               // waiting to strike
  std::vector<HostCallRecord> calls_;               // served so far
  std::string working_ = "/";                       // CurrentDirectory's answer
};

}  // namespace zonefix::testing
