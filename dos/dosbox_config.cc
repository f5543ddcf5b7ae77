#include "dos/dosbox_config.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

#include "dos/dosbox_imgmount.h"
#include "platform/files/read_text_file.h"

namespace zonefix::dos {

namespace {

constexpr std::string_view kLineBlanks = " \t\r\f\v";
constexpr std::string_view kCommandEnds = " \t";
constexpr std::string_view kRedirections = "<>|";

// The drive types the emulator mounts a directory as, spelt as it takes them.
constexpr std::array<std::string_view, 3> kMountTypes = {"dir", "floppy", "cdrom"};

// The emulator's answer to a mount line it takes no mount from.
constexpr std::string_view kUsage = "the emulator shows its usage and mounts nothing";

// `text` with ASCII capitals made small.
std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// `text` without the blanks, tabs and line-end bytes around it.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kLineBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kLineBlanks);
  return text.substr(first, last - first + 1);
}

// Whether `path` is written the Windows way: a drive, a leading backslash or any backslash.
bool IsWindowsPath(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive || path.find('\\') != std::string_view::npos;
}

// `path` without trailing separators, keeping a root ("/", "D:\") whole.
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
    if (path.size() == 3 && path[1] == ':') break;
    path.pop_back();
  }
  return path;
}

// Whether `path` names its place whatever the directory it is read in: a POSIX path from
// "/", a Windows path with a drive or from a "\".
bool IsAbsolutePath(std::string_view path) {
  return path.starts_with('/') || path.starts_with('\\') || (path.size() >= 2 && path[1] == ':');
}

// The relative path `path` below `directory`, with one separator between them (a backslash
// below a Windows directory, where both separate) and without "." components in front.
std::string Below(std::string_view directory, std::string_view path) {
  const bool windows = IsWindowsPath(directory);
  const std::string_view separators = windows ? "/\\" : "/";
  while ((path.size() >= 2 && path[0] == '.' && separators.find(path[1]) != std::string::npos) ||
         (!path.empty() && separators.find(path[0]) != std::string::npos)) {
    path.remove_prefix(path[0] == '.' ? 2 : 1);
  }
  if (path == ".") path = {};
  std::string joined = WithoutTrailingSeparators(std::string(directory));
  const char separator = windows ? '\\' : '/';
  if (!path.empty() && !joined.ends_with(separator)) joined += separator;
  return joined + std::string(path);
}

// The words of a command's arguments as the emulator splits them: blanks separate words (a
// tab is part of one), a word opening with a double quote runs to the next one or to the
// end of the line, and a redirection outside quotes ends the arguments.
std::vector<std::string> Arguments(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string_view::npos || kRedirections.find(text[at]) != std::string::npos) break;
    if (text[at] == '"') {
      const std::size_t close = std::min(text.find('"', at + 1), text.size());
      words.emplace_back(text.substr(at + 1, close - at - 1));
      at = close + 1;
      continue;
    }
    const std::size_t end = text.find_first_of(" <>|", at);
    words.emplace_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return words;
}

// Takes option `name` (any case) and the word after it out of `words`, as the emulator does:
// only its first appearance counts, and only with a word after it. The value, if taken.
std::optional<std::string> TakeOption(std::vector<std::string>& words, std::string_view name,
                                      bool remove = true) {
  const auto at = std::find_if(words.begin(), words.end(),
                               [&](const std::string& word) { return LowerCase(word) == name; });
  if (at == words.end() || at + 1 == words.end()) return std::nullopt;
  std::string value = *(at + 1);
  if (remove) words.erase(at, at + 2);
  return value;
}

// Follows the autoexec commands of one config, collecting the mounts they make.
class MountReader {
 public:
  MountReader(std::string_view config_directory, std::string_view home_directory,
              const MountPlaceCheck& place)
      : config_directory_(config_directory), home_directory_(home_directory), place_(place) {}

  DosboxMounts Read(std::string_view text) {
    bool in_autoexec = false;
    std::size_t start = 0;
    while (start < text.size() && !ended_) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = Trimmed(text.substr(start, end - start));
      start = end + 1;
      ++line_;
      if (line.empty() || line.front() == '#' || line.front() == '%') continue;
      if (line.front() == '[') {
        // The emulator ignores a header without its closing bracket.
        const std::size_t close = line.find(']');
        if (close != std::string_view::npos) {
          in_autoexec = LowerCase(line.substr(1, close - 1)) == "autoexec";
        }
        continue;
      }
      if (in_autoexec) ReadCommand(line);
    }
    return std::move(result_);
  }

 private:
  // One autoexec line: a mount, an imgmount, the end, or anything else, which is passed by.
  void ReadCommand(std::string_view line) {
    while (line.starts_with('@')) line = Trimmed(line.substr(1));
    if (line.empty() || line.front() == ':') return;
    const std::size_t end = std::min(line.find_first_of(kCommandEnds), line.size());
    std::string command = LowerCase(line.substr(0, end));
    // A command may be called by its path on the emulator's own drive, Z:\MOUNT.COM.
    const std::size_t path_end = command.find_last_of(":\\");
    if (path_end != std::string::npos) command.erase(0, path_end + 1);
    if (command.ends_with(".com")) command.erase(command.size() - 4);
    if (command == "exit") {
      ended_ = true;
    } else if (command == "imgmount") {
      const ImgmountRequest request = ReadImgmount(Arguments(line.substr(end)));
      if (!request.note.empty()) Note(request.note);
      if (request.letter != 0) AddMount(request.letter, request.image, true);
    } else if (command == "mount") {
      ReadMount(line.substr(end));
    }
  }

  // The arguments of one mount command, taken in the order the emulator looks at them.
  void ReadMount(std::string_view text) {
    std::vector<std::string> words = Arguments(text);
    if (words.empty()) return;  // a listing of the mounts, which changes nothing
    if (const std::optional<std::string> drive = TakeOption(words, "-u", false)) {
      const std::optional<char> letter = DriveLetter(drive->substr(0, 1));
      if (letter) {
        std::erase_if(result_.mounts, [&](const DosboxMount& m) { return m.letter == *letter; });
      }
      return;
    }
    if (std::find_if(words.begin(), words.end(), [](const std::string& word) {
          return LowerCase(word) == "-cd";
        }) != words.end()) {
      return;  // a listing of the CD drives
    }
    const std::string type = TakeOption(words, "-t").value_or("dir");
    if (std::find(kMountTypes.begin(), kMountTypes.end(), type) == kMountTypes.end()) {
      return Note("mount skipped: the emulator takes no type " + type +
                  " (dir, floppy or cdrom, in small letters)");
    }
    TakeOption(words, "-size");
    TakeOption(words, "-freesize");
    if (words.empty()) {
      return Note("mount skipped: no drive letter and no directory; " + std::string(kUsage));
    }
    if (words.size() < 2 || words[1].empty()) {
      return Note("mount " + words[0] + " skipped: no directory; " + std::string(kUsage));
    }
    const std::optional<char> letter = DriveLetter(words[0]);
    if (!letter) {
      return Note("mount skipped: " + words[0] + " is not a drive letter; " + std::string(kUsage));
    }
    const std::size_t made = result_.mounts.size();
    AddMount(*letter, words[1]);
    // Words after the directory other than options (which the emulator reads later) and
    // their values, such as a trailing "# comment", are not read.
    std::string ignored;
    for (std::size_t i = 2; i < words.size(); ++i) {
      const std::string option = LowerCase(words[i]);
      if (option.starts_with('-')) {
        if (option == "-label" || option == "-usecd") ++i;
        continue;
      }
      ignored += (ignored.empty() ? "" : " ") + words[i];
    }
    if (result_.mounts.size() > made && !ignored.empty()) {
      Note("mount " + std::string(1, *letter) +
           ": words after the directory ignored, as the emulator ignores them: " + ignored);
    }
  }

  // Records drive `letter` at `path` (a disk image when `image`) unless the emulator would
  // not make that mount.
  void AddMount(char letter, const std::string& path, bool image = false) {
    const std::string drive = std::string(1, letter);
    std::string host_path;
    if (path == "~" || path.starts_with("~/")) {
      if (home_directory_.empty()) {
        return Note("mount " + drive + " skipped: HOME is not set, so " + path + " names nothing");
      }
      host_path = Below(home_directory_, std::string_view(path).substr(1));
    } else if (path.front() == '~') {
      return Note("mount of " + path + " skipped: only ~ for the own home directory is read");
    } else if (IsAbsolutePath(path) || config_directory_.empty() ||
               (IsWindowsPath(path) && !IsWindowsPath(config_directory_))) {
      // A relative Windows path (".\c") is joined only on a host of that form.
      host_path = path;
    } else {
      host_path = Below(config_directory_, path);
    }
    host_path = WithoutTrailingSeparators(host_path);
    const MountPlace found = place_(host_path);
    if (image && found != MountPlace::kForeign) {
      if (found == MountPlace::kMissing) {
        return Note("drive " + drive + " not mounted: image " + host_path + " doesn't exist.");
      }
      if (found == MountPlace::kDirectory) {
        return Note("drive " + drive + " not mounted: " + host_path + " is a directory");
      }
    }
    switch (image && found == MountPlace::kNotDirectory ? MountPlace::kDirectory : found) {
      case MountPlace::kDirectory:
        break;
      case MountPlace::kMissing:
        return Note("drive " + drive + " not mounted: Directory " + host_path + " doesn't exist.");
      case MountPlace::kNotDirectory:
        return Note("drive " + drive + " not mounted: " + host_path + " isn't a directory");
      case MountPlace::kForeign:
        return Note("drive " + drive + ": " + host_path + " is no path on this host; skipped");
    }
    const auto earlier = std::find_if(result_.mounts.begin(), result_.mounts.end(),
                                      [&](const DosboxMount& m) { return m.letter == letter; });
    if (earlier != result_.mounts.end()) {
      return Note("drive " + drive + " is already mounted on line " +
                  std::to_string(earlier->line) + "; the emulator keeps that mount");
    }
    if (letter == 'Z') return Note("drive Z is the emulator's own; mount skipped");
    result_.mounts.push_back({letter, host_path, line_});
  }

  // The capital drive letter of "c" or "c:"; nothing for any other word.
  static std::optional<char> DriveLetter(std::string_view word) {
    if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return {};
    const char c = LowerCase(word.substr(0, 1))[0];
    if (c < 'a' || c > 'z') return {};
    return static_cast<char>(c - 'a' + 'A');
  }

  void Note(std::string what) { result_.notes.push_back({line_, std::move(what)}); }

  std::string_view config_directory_;
  std::string_view home_directory_;
  const MountPlaceCheck& place_;
  DosboxMounts result_;
  int line_ = 0;        // the line being read, from 1
  bool ended_ = false;  // an exit command has been read
};

}  // namespace

DosboxMounts ParseDosboxMounts(std::string_view text, std::string_view config_directory,
                               std::string_view home_directory, const MountPlaceCheck& place) {
  return MountReader(config_directory, home_directory, place).Read(text);
}

std::optional<ConfiguredDrives> ReadDosboxDrives(platform::HostFileSystem& files,
                                                 const std::string& path,
                                                 std::string_view home_directory,
                                                 std::vector<std::string>& messages) {
  // A config with every mount of 26 drives and its comments stays far below this.
  constexpr std::size_t kConfigLimit = 1 << 20;
  const platform::TextFileRead text = platform::ReadTextFile(files, path, kConfigLimit);
  if (!text.text) {
    messages.push_back("cannot read the DOSBox config '" + path + "': " + text.reason);
    return std::nullopt;
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const MountPlaceCheck place = [&files](const std::string& directory) {
    // A path of the other host's form (D:\dosbox\c on POSIX, /srv/c on Windows) names
    // nothing here.
    if (!std::filesystem::path(directory).is_absolute()) return MountPlace::kForeign;
    platform::HostFileInfo info;
    if (!files.Stat(directory, info).ok()) return MountPlace::kMissing;
    return info.kind == platform::HostFileKind::kDirectory ? MountPlace::kDirectory
                                                           : MountPlace::kNotDirectory;
  };
  const DosboxMounts found = ParseDosboxMounts(
      *text.text, absolute.parent_path().lexically_normal().string(), home_directory, place);
  for (const ConfigRemark& note : found.notes) messages.push_back(RemarkLine(path, note));
  if (found.mounts.empty()) {
    messages.push_back(path +
                       ": no mount line of a host directory or disk image in its [autoexec] "
                       "section");
    return std::nullopt;
  }
  ConfiguredDrives drives;
  for (const DosboxMount& mount : found.mounts) {
    drives.roots[mount.letter - 'A'] = mount.path;
    drives.origins[mount.letter - 'A'] = path + ":" + std::to_string(mount.line);
  }
  return drives;
}

std::string RemarkLine(std::string_view file_name, const ConfigRemark& remark) {
  return std::string(file_name) + ":" + std::to_string(remark.line) + ": " + remark.what;
}

}  // namespace zonefix::dos
