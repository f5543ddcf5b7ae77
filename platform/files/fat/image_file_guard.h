// The file guard for files that may lie inside disk images: a file inside an image is
// guarded as its image is (who else holds the image, a lock on the image, a flush of it),
// and backed up on the host from the image's pieces that hold it, through the host's guard.
// Every other file goes to the host's guard as it is.
#pragma once

#include <set>
#include <string>

#include "platform/files/fat/image_file_system.h"
#include "platform/files/file_guard.h"

namespace zonefix::platform::fat {

class ImageFileGuard final : public FileGuard {
 public:
  // Over the host's guard `host` and the images of `images`, both outliving this; the host
  // guard's backups ask this guard's stop check.
  ImageFileGuard(FileGuard& host, ImageFileSystem& images) : host_(host), images_(images) {
    host_.set_stop_check([this] { return StopAsked(); });
  }

  // For a file inside an image: the image's access, and a file with the read-only
  // attribute does not open for writing.
  FileAccess Access(const std::string& host_path) override;
  // For a path inside an image: the holders of the image.
  HoldersAnswer Holders(const std::string& host_path) override;
  // For a file inside an image: a lock on the whole image, taken once and kept while it is
  // mounted.
  GuardResult LockWhole(int fd) override;
  // For a file inside an image: MakeBackupOfPieces of its pieces, beside the image.
  BackupResult MakeBackup(const std::string& host_path, const std::string& backup_dir,
                          std::chrono::system_clock::time_point now, const std::string& kind,
                          const BackupProgress& progress) override;
  BackupResult MakeBackupOfPieces(const PiecedFile& file, const std::string& backup_dir,
                                  std::chrono::system_clock::time_point now,
                                  const std::string& kind, const BackupProgress& progress) override;
  // For a file inside an image: flushes the image.
  GuardResult Sync(int fd) override;
  // A model inside an image stands for the image.
  GuardResult WriteNewFile(const std::string& host_path, const std::string& text,
                           const std::string& model_path) override;
  GuardResult RewriteFile(const std::string& host_path, const std::string& text) override;
  GuardResult PublishFile(const std::string& temporary_path, const std::string& host_path) override;
  GuardResult RemoveFile(const std::string& host_path) override;

 private:
  // The image's path for a path inside one, else `host_path` itself.
  std::string HostFileOf(const std::string& host_path) const;

  FileGuard& host_;
  ImageFileSystem& images_;
  std::set<int> locked_;  // descriptors of the images locked so far
};

}  // namespace zonefix::platform::fat
