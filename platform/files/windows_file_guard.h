// The file guard on Windows: whole-file locks with LockFileEx, backups by CopyFileExW (or, for
// a file in pieces of another, by reads and writes) checked by reading both files back, flushes
// with FlushFileBuffers. Windows gives a program no plain list of the processes that have a file
// open, so Holders answers "cannot tell".
#pragma once

#include <string>
#include <vector>

#include "platform/files/file_guard.h"
#include "platform/files/windows_file_system.h"

namespace zonefix::platform {

class WindowsFileGuard : public FileGuard {
 public:
  // Over the descriptors of `files`.
  explicit WindowsFileGuard(WindowsFileSystem& files) : files_(files) {}

  FileAccess Access(const std::string& host_path) override;
  HoldersAnswer Holders(const std::string& host_path) override;
  GuardResult LockWhole(int fd) override;
  BackupResult MakeBackupOfPieces(const PiecedFile& file, const std::string& backup_dir,
                                  std::chrono::system_clock::time_point now,
                                  const std::string& kind, const BackupProgress& progress) override;
  GuardResult Sync(int fd) override;
  GuardResult WriteNewFile(const std::string& host_path, const std::string& text,
                           const std::string& model_path) override;
  GuardResult RewriteFile(const std::string& host_path, const std::string& text) override;
  GuardResult PublishFile(const std::string& temporary_path, const std::string& host_path) override;
  GuardResult RemoveFile(const std::string& host_path) override;

 private:
  // The backup of the file of `pieces` (none: all of it) in host file `host_path`, named
  // after `name` (empty: after the host file).
  BackupResult Backup(const std::string& host_path, const std::string& name,
                      const std::vector<FilePiece>& pieces, const std::string& backup_dir,
                      std::chrono::system_clock::time_point now, const std::string& kind,
                      const BackupProgress& progress);

  WindowsFileSystem& files_;
};

}  // namespace zonefix::platform
