/*
 * Guards files by path or descriptor, asking ImageFileSystem first whether the file lies in a
 * mounted image. If it does, the question goes to the host's guard about the image, since the host
 * knows no file inside it; otherwise it is passed on unchanged. Backups of such files go through
 * the list of pieces that hold their bytes. The set of locked image descriptors is shared by
 * LockWhole and Holders, because Holders may close and reopen an image.
 */
#include "platform/files/fat/image_file_guard.h"

namespace zonefix::platform::fat {

std::string ImageFileGuard::HostFileOf(const std::string& host_path) const {
  const std::string image = images_.ImageOf(host_path);
  return image.empty() ? host_path : image;
}

FileAccess ImageFileGuard::Access(const std::string& host_path) {
  if (!images_.InImage(host_path)) return host_.Access(host_path);
  // The answer starts as the host's for the image and is then only narrowed: an entry can take
  // writing away but never grant it where the image refuses it.
  FileAccess access = host_.Access(images_.ImageOf(host_path));
  access.directory = false;
  const std::optional<FatEntry> entry = images_.EntryOf(host_path);
  if (!entry) return access;  // the open that follows tells
  if (entry->directory()) {
    access.directory = true;
  } else if ((entry->attributes & kReadOnlyBit) != 0) {
    access.writable = false;
    access.write_bit = false;
    access.reason = "it has the read-only attribute in " + images_.ImageOf(host_path);
  }
  return access;
}

HoldersAnswer ImageFileGuard::Holders(const std::string& host_path) {
  if (!images_.InImage(host_path)) return host_.Holders(host_path);
  // Asked with the image closed, so that this process's own open of it is none of the answer.
  const int before = images_.DescriptorOfImage(host_path);
  HoldersAnswer answer;
  // The lambda fills answer by reference, and the call has returned before answer is looked at.
  const bool reopened = images_.WithImageClosed(
      host_path, [&] { answer = host_.Holders(images_.ImageOf(host_path)); });
  if (images_.DescriptorOfImage(host_path) != before) locked_.erase(before);
  // Without a descriptor the image can no longer be read, so the answer is marked unknown whatever
  // the host said.
  if (!reopened) {
    answer.known = false;
    answer.reason = images_.ImageOf(host_path) + " could not be opened again";
  }
  return answer;
}

GuardResult ImageFileGuard::LockWhole(int fd) {
  const int image = images_.ImageDescriptorOf(fd);
  if (image < 0) return host_.LockWhole(fd);
  // Files of one image share its descriptor: if two of them map to descriptor 5, the first call
  // locks 5 and the second returns success without asking the host again.
  if (locked_.contains(image)) return {};
  GuardResult locked = host_.LockWhole(image);
  // A failed lock is not remembered, so the next call tries again.
  if (locked.ok()) locked_.insert(image);
  return locked;
}

BackupResult ImageFileGuard::MakeBackup(const std::string& host_path, const std::string& backup_dir,
                                        std::chrono::system_clock::time_point now,
                                        const std::string& kind, const BackupProgress& progress) {
  if (!images_.InImage(host_path)) {
    return host_.MakeBackup(host_path, backup_dir, now, kind, progress);
  }
  PiecedFile file;
  std::string problem;
  if (!images_.PiecesOf(host_path, file, problem)) return BackupFailure(problem, 0);
  return host_.MakeBackupOfPieces(file, backup_dir, now, kind, progress);
}

BackupResult ImageFileGuard::MakeBackupOfPieces(const PiecedFile& file,
                                                const std::string& backup_dir,
                                                std::chrono::system_clock::time_point now,
                                                const std::string& kind,
                                                const BackupProgress& progress) {
  return host_.MakeBackupOfPieces(file, backup_dir, now, kind, progress);
}

GuardResult ImageFileGuard::Sync(int fd) {
  const int image = images_.ImageDescriptorOf(fd);
  // Flushing the image covers what was written to its other files too.
  return host_.Sync(image < 0 ? fd : image);
}

GuardResult ImageFileGuard::WriteNewFile(const std::string& host_path, const std::string& text,
                                         const std::string& model_path) {
  // Only the model is translated; the new file's own path goes to the host as given.
  return host_.WriteNewFile(host_path, text, HostFileOf(model_path));
}

GuardResult ImageFileGuard::RewriteFile(const std::string& host_path, const std::string& text) {
  return host_.RewriteFile(host_path, text);
}

GuardResult ImageFileGuard::PublishFile(const std::string& temporary_path,
                                        const std::string& host_path) {
  return host_.PublishFile(temporary_path, host_path);
}

GuardResult ImageFileGuard::RemoveFile(const std::string& host_path) {
  return host_.RemoveFile(host_path);
}

}  // namespace zonefix::platform::fat
