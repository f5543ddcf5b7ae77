/*
 * Builds the names of backup files as text and compares sizes, without opening or creating a file.
 * BackupStem settles folder, name and time, and BackupName adds counter and kind, so names built
 * from one stem share its stamp.
 */
#include "platform/files/backup_name.h"

#include <ctime>
#include <filesystem>
#include <string_view>

#include "platform/files/local_time.h"

namespace zonefix::platform {
namespace {

// `utf8` as a path, and a path as UTF-8: the host's names are UTF-8 on every host.
std::filesystem::path PathOf(std::string_view utf8) {
  // Goes through char8_t, because Windows would read a path built from plain char in its code
  // page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// "YYYYMMDD-HHMMSS" of `now` in local time.
std::string Stamp(std::chrono::system_clock::time_point now) {
  const std::tm local = LocalTimeOf(now);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

std::string BackupStem(const std::string& host_path, const std::string& backup_dir,
                       std::chrono::system_clock::time_point now, const std::string& name) {
  const std::filesystem::path file = PathOf(host_path);
  std::filesystem::path folder = backup_dir.empty() ? file.parent_path() : PathOf(backup_dir);
  if (folder.empty()) folder = ".";
  // "D:" joined with a name gives "D:NAME", relative to that drive's current directory; with the
  // separator added it gives "D:\NAME".
  if (folder.has_root_name() && !folder.has_root_directory() && folder.relative_path().empty()) {
    folder += std::filesystem::path::preferred_separator;
  }
  std::filesystem::path stem = folder / (name.empty() ? file.filename() : PathOf(name));
  // Uses += because / would start a new path component.
  stem += "." + Stamp(now);
  return Utf8Of(stem);
}

std::string BackupName(const std::string& stem, int counter, const std::string& kind) {
  return stem + (counter == 1 ? "" : "-" + std::to_string(counter)) +
         (kind.empty() ? "" : "." + kind) + ".bak";
}

std::string CopySizeProblem(uint64_t copied, uint64_t size) {
  if (copied == size) return {};
  return "the backup has " + std::to_string(copied) + " bytes, the file " + std::to_string(size);
}

}  // namespace zonefix::platform
