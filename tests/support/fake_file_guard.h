// A file guard a test scripts by hand: it answers what the test set and records every call.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/file_guard.h"
#include "platform/files/host_file_system.h"

namespace zonefix::testing {

class FakeFileGuard : public platform::FileGuard {
 public:
  // One MakeBackup call as it was made.
  struct BackupCall {
    std::string host_path;
    std::string backup_dir;
    std::chrono::system_clock::time_point now;
    std::string kind;
  };

  // Answers: nobody holds the file, every call succeeds, the backup is "<path>.bak", made as
  // "<path>.bak.tmp".
  platform::FileAccess access_answer;
  platform::HoldersAnswer holders_answer;
  platform::GuardResult lock_answer;
  platform::BackupResult backup_answer;  // an empty path stands for "<host_path>.bak"
  platform::GuardResult sync_answer;
  platform::GuardResult write_new_answer;
  platform::GuardResult rewrite_answer;
  platform::GuardResult publish_answer;
  // Where WriteNewFile makes its files and RemoveFile removes them; nullptr: nowhere.
  platform::HostFileSystem* files = nullptr;
  int syncs_ok_first = 0;    // Sync calls that succeed before sync_answer is given
  uint64_t backup_size = 0;  // bytes the backup pretends to copy, told to the progress callback
  std::function<void()> on_backup;   // called as each MakeBackup starts, when set
  std::function<void()> on_holders;  // called as each Holders call starts, when set
  // When set, answers Access for each path in place of access_answer.
  std::function<platform::FileAccess(const std::string&)> access_for;

  // Calls, in order of arrival within each kind.
  std::vector<std::string> access_calls;
  std::vector<std::string> holders_calls;
  std::vector<int> lock_calls;
  std::vector<BackupCall> backup_calls;
  std::vector<int> sync_calls;
  // One WriteNewFile call as it was made.
  struct NewFileCall {
    std::string host_path;
    std::string text;
    std::string model_path;
  };
  std::vector<NewFileCall> write_new_calls;
  std::vector<std::string> remove_calls;
  std::vector<NewFileCall> rewrite_calls;  // model_path left empty
  // One PublishFile call as it was made: the temporary name and the name it was given.
  std::vector<std::pair<std::string, std::string>> publish_calls;
  std::vector<std::string> calls;  // every call's name, in order: "Holders", "LockWhole" ...

  platform::FileAccess Access(const std::string& host_path) override {
    calls.push_back("Access");
    access_calls.push_back(host_path);
    return access_for ? access_for(host_path) : access_answer;
  }
  platform::HoldersAnswer Holders(const std::string& host_path) override {
    calls.push_back("Holders");
    holders_calls.push_back(host_path);
    if (on_holders) on_holders();
    return holders_answer;
  }
  platform::GuardResult LockWhole(int fd) override {
    calls.push_back("LockWhole");
    lock_calls.push_back(fd);
    return lock_answer;
  }
  platform::BackupResult MakeBackup(const std::string& host_path, const std::string& backup_dir,
                                    std::chrono::system_clock::time_point now,
                                    const std::string& kind,
                                    const platform::BackupProgress& progress) override {
    calls.push_back("MakeBackup");
    backup_calls.push_back({host_path, backup_dir, now, kind});
    if (on_backup) on_backup();
    if (progress) progress(0, 2 * backup_size);
    // A stop asked for by then ends the backup as a real guard's copy loop ends it.
    if (StopAsked()) return {"", "", "stopped", 4, "", true};
    if (progress) progress(2 * backup_size, 2 * backup_size);
    platform::BackupResult result = backup_answer;
    if (result.ok() && result.path.empty()) result.path = host_path + ".bak";
    if (result.ok() && result.temporary_path.empty()) result.temporary_path = result.path + ".tmp";
    return result;
  }
  platform::BackupResult MakeBackupOfPieces(const platform::PiecedFile& file,
                                            const std::string& backup_dir,
                                            std::chrono::system_clock::time_point now,
                                            const std::string& kind,
                                            const platform::BackupProgress& progress) override {
    return MakeBackup(file.host_path + ":" + file.name, backup_dir, now, kind, progress);
  }
  platform::GuardResult Sync(int fd) override {
    calls.push_back("Sync");
    sync_calls.push_back(fd);
    if (static_cast<int>(sync_calls.size()) <= syncs_ok_first) return {};
    return sync_answer;
  }
  platform::GuardResult WriteNewFile(const std::string& host_path, const std::string& text,
                                     const std::string& model_path) override {
    calls.push_back("WriteNewFile");
    write_new_calls.push_back({host_path, text, model_path});
    if (!write_new_answer.ok() || files == nullptr) return write_new_answer;
    return Store(host_path, text);
  }
  platform::GuardResult RewriteFile(const std::string& host_path,
                                    const std::string& text) override {
    calls.push_back("RewriteFile");
    rewrite_calls.push_back({host_path, text, ""});
    if (!rewrite_answer.ok() || files == nullptr) return rewrite_answer;
    files->Remove(host_path);
    return Store(host_path, text);
  }
  platform::GuardResult PublishFile(const std::string& temporary_path,
                                    const std::string& host_path) override {
    calls.push_back("PublishFile");
    publish_calls.emplace_back(temporary_path, host_path);
    return publish_answer;
  }
  platform::GuardResult RemoveFile(const std::string& host_path) override {
    calls.push_back("RemoveFile");
    remove_calls.push_back(host_path);
    if (files != nullptr) files->Remove(host_path);
    return {};
  }

 private:
  // Writes `text` to new file `host_path` of `files`.
  platform::GuardResult Store(const std::string& host_path, const std::string& text) {
    const platform::HostResult created = files->CreateNew(host_path);
    if (!created.ok()) return {"cannot create " + host_path + ": " + created.ErrorText(), 1};
    const int fd = static_cast<int>(created.value);
    const platform::HostResult wrote =
        files->Write(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    files->Close(fd);
    if (wrote.ok() && wrote.value == static_cast<int64_t>(text.size())) return {};
    files->Remove(host_path);
    return {"cannot write " + host_path, 1};
  }
};

}  // namespace zonefix::testing
