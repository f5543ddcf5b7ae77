#include "dos/dosbox_config.h"

#include <algorithm>
#include <array>
#include <optional>

namespace zonefix::dos {

namespace {

constexpr std::string_view kLineBlanks = " \t\r\f\v";
constexpr std::string_view kWordBlanks = " \t";
constexpr std::string_view kRedirections = "<>|";

// Mount options that take the word after them as their value.
constexpr std::array<std::string_view, 5> kValueOptions = {"-t", "-label", "-size", "-freesize",
                                                           "-usecd"};

// Endings of the disc and disk image files that only imgmount can mount.
constexpr std::array<std::string_view, 11> kImageEndings = {
    ".iso", ".cue", ".bin", ".img", ".ima", ".vhd", ".mdf", ".mds", ".ccd", ".nrg", ".chd"};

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

// Whether `path` names an image file rather than a directory.
bool IsImagePath(std::string_view path) {
  const std::string lower = LowerCase(path);
  return std::any_of(kImageEndings.begin(), kImageEndings.end(),
                     [&](std::string_view ending) { return lower.ends_with(ending); });
}

// `path` without trailing separators, keeping a root ("/", "D:\") whole.
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
    if (path.size() == 3 && path[1] == ':') break;
    path.pop_back();
  }
  return path;
}

// The relative path `path` below `directory`, with one separator between them and without
// "." components in front.
std::string Below(std::string_view directory, std::string_view path) {
  while (path.starts_with("./") || path.starts_with('/')) path.remove_prefix(1);
  if (path == ".") path = {};
  std::string joined = WithoutTrailingSeparators(std::string(directory));
  if (!path.empty() && !joined.ends_with('/')) joined += '/';
  return joined + std::string(path);
}

// The words of a command's arguments as the emulator's shell splits them: blanks separate
// words, a word opening with a double quote runs to the next one, and a redirection ends
// the arguments. Nothing when a quote is left open.
std::optional<std::vector<std::string>> Arguments(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(kWordBlanks, at);
    if (at == std::string_view::npos || kRedirections.find(text[at]) != std::string::npos) break;
    if (text[at] == '"') {
      const std::size_t close = text.find('"', at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      words.emplace_back(text.substr(at + 1, close - at - 1));
      at = close + 1;
      continue;
    }
    const std::size_t end = text.find_first_of(" \t<>|", at);
    words.emplace_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return words;
}

// Follows the autoexec commands of one config, collecting the mounts they make.
class MountReader {
 public:
  MountReader(std::string_view config_directory, std::string_view home_directory)
      : config_directory_(config_directory), home_directory_(home_directory) {}

  DosboxMounts Read(std::string_view text) {
    bool in_autoexec = false;
    std::size_t start = 0;
    while (start < text.size() && !ended_ && !result_.failed) {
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
    const std::size_t end = std::min(line.find_first_of(kWordBlanks), line.size());
    std::string command = LowerCase(line.substr(0, end));
    // A command may be called by its path on the emulator's own drive, Z:\MOUNT.COM.
    const std::size_t path_end = command.find_last_of(":\\");
    if (path_end != std::string::npos) command.erase(0, path_end + 1);
    if (command.ends_with(".com")) command.erase(command.size() - 4);
    if (command == "exit") {
      ended_ = true;
    } else if (command == "imgmount") {
      Note("imgmount skipped: zonefix uses only directory mounts");
    } else if (command == "mount") {
      ReadMount(line.substr(end));
    }
  }

  // The arguments of one mount command.
  void ReadMount(std::string_view text) {
    const std::optional<std::vector<std::string>> words = Arguments(text);
    if (!words) return Fail("mount: a double quote is not closed");
    std::vector<std::string> places;  // the letter and the path
    std::string type;
    bool unmount = false;
    for (std::size_t i = 0; i < words->size(); ++i) {
      const std::string& word = (*words)[i];
      if (word.size() < 2 || word.front() != '-') {
        places.push_back(word);
        continue;
      }
      const std::string option = LowerCase(word);
      if (option == "-u") unmount = true;
      if (std::find(kValueOptions.begin(), kValueOptions.end(), option) == kValueOptions.end()) {
        continue;
      }
      if (++i == words->size()) return Fail("mount: option " + word + " needs a value");
      if (option == "-t") type = LowerCase((*words)[i]);
    }
    if (places.empty() && !unmount) return;  // a listing of the mounts, which changes nothing
    if (places.empty()) return Fail("mount -u needs a drive letter");
    const std::optional<char> letter = DriveLetter(places[0]);
    if (!letter) return Fail("mount: " + places[0] + " is not a drive letter");
    if (unmount) {
      if (places.size() > 1) return Fail("mount -u takes only a drive letter");
      std::erase_if(result_.mounts, [&](const DosboxMount& m) { return m.letter == *letter; });
      return;
    }
    const std::string drive = std::string(1, *letter);
    if (places.size() == 1) return Fail("mount " + drive + " needs a path");
    if (places.size() > 2) {
      return Fail("mount " + drive + " takes one path; put a path with blanks in double quotes");
    }
    AddMount(*letter, places[1], type);
  }

  // Records drive `letter` at `path` unless the emulator would not make that mount.
  void AddMount(char letter, const std::string& path, const std::string& type) {
    const std::string drive = std::string(1, letter);
    if (path.empty()) return Fail("mount " + drive + " has an empty path");
    if (type == "overlay") return Note("overlay mount of " + drive + " skipped");
    if (IsImagePath(path)) {
      return Note("mount of image " + path + " skipped: zonefix uses only directory mounts");
    }
    const auto earlier = std::find_if(result_.mounts.begin(), result_.mounts.end(),
                                      [&](const DosboxMount& m) { return m.letter == letter; });
    if (earlier != result_.mounts.end()) {
      return Note("drive " + drive + " is already mounted on line " +
                  std::to_string(earlier->line) + "; the emulator keeps that mount");
    }
    if (letter == 'Z') return Note("drive Z is the emulator's own; mount skipped");
    std::string host_path;
    if (path == "~" || path.starts_with("~/")) {
      if (home_directory_.empty()) return Fail("mount " + drive + ": no home directory for ~");
      host_path = Below(home_directory_, std::string_view(path).substr(1));
    } else if (path.front() == '~') {
      return Note("mount of " + path + " skipped: only ~ for the own home directory is read");
    } else if (path.front() == '/' || IsWindowsPath(path) || config_directory_.empty()) {
      host_path = path;
    } else {
      host_path = Below(config_directory_, path);
    }
    result_.mounts.push_back({letter, WithoutTrailingSeparators(host_path), line_});
  }

  // The capital drive letter of "c" or "c:"; nothing for any other word.
  static std::optional<char> DriveLetter(std::string_view word) {
    if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return {};
    const char c = LowerCase(word.substr(0, 1))[0];
    if (c < 'a' || c > 'z') return {};
    return static_cast<char>(c - 'a' + 'A');
  }

  void Note(std::string what) { result_.notes.push_back({line_, std::move(what)}); }

  void Fail(std::string what) {
    result_.failed = true;
    result_.error = {line_, std::move(what)};
  }

  std::string_view config_directory_;
  std::string_view home_directory_;
  DosboxMounts result_;
  int line_ = 0;        // the line being read, from 1
  bool ended_ = false;  // an exit command has been read
};

}  // namespace

DosboxMounts ParseDosboxMounts(std::string_view text, std::string_view config_directory,
                               std::string_view home_directory) {
  return MountReader(config_directory, home_directory).Read(text);
}

std::string RemarkLine(std::string_view file_name, const ConfigRemark& remark) {
  return "zonefix: " + std::string(file_name) + ":" + std::to_string(remark.line) + ": " +
         remark.what;
}

}  // namespace zonefix::dos
