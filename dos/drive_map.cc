#include "dos/drive_map.h"

#include <algorithm>

namespace zonefix::dos {

namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of the volume a Windows path starts with: "C:" or "\\server\share"; 0 for a
// path without one.
std::size_t VolumeLength(std::string_view path) {
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') return 2;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {  // never "//" of POSIX
    std::size_t end = path.find_first_of("\\/", 2);              // after the server
    if (end != std::string_view::npos) end = path.find_first_of("\\/", end + 1);  // the share
    return end == std::string_view::npos ? path.size() : end;
  }
  return 0;
}

// Whether `path` is a Windows path: it names a volume (a drive letter or a share).
bool IsWindowsForm(std::string_view path) {
  return VolumeLength(path) > 0;
}

bool IsSeparator(char c, bool windows) {
  return c == '/' || (windows && c == '\\');
}

// Whether `a` and `b` name the same component; Windows names compare without case.
bool SameComponent(const std::string& a, const std::string& b, bool windows) {
  if (!windows) return a == b;
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

std::vector<std::string> HostComponents(std::string_view path) {
  std::vector<std::string> components;
  // A Windows path keeps its volume as the first component, which ".." never takes away.
  const bool windows = IsWindowsForm(path);
  const std::size_t volume = VolumeLength(path);
  if (windows) {
    components.emplace_back(path.substr(0, volume));
    path.remove_prefix(volume);
  }
  const std::size_t kept = components.size();
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end], windows)) ++end;
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (components.size() > kept) components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    start = end + 1;
  }
  return components;
}

std::string HostPathBelow(const std::string& root, const std::vector<std::string>& components) {
  const bool windows = IsWindowsForm(root) ||
                       (root.empty() && !components.empty() && IsWindowsForm(components.front()));
  const char separator = windows ? '\\' : '/';
  std::string path = root;
  for (const std::string& component : components) {
    if (!path.empty() && !IsSeparator(path.back(), windows)) path += separator;
    path += component;
  }
  // A volume alone ("C:") names the drive's current directory on Windows, not its root.
  if (windows && path.size() == VolumeLength(path)) path += separator;
  return path;
}

std::string DriveVariable(int letter) {
  return "ZONEFIX_DRIVE_" + std::string(1, static_cast<char>('A' + letter));
}

std::optional<std::string> EnvironmentWithDrives::Get(const std::string& name) const {
  std::optional<std::string> value = environment_.Get(name);
  constexpr std::string_view kPrefix = "ZONEFIX_DRIVE_";
  if (value.value_or("").empty() && name.size() == kPrefix.size() + 1 &&
      name.starts_with(kPrefix) && name.back() >= 'A' && name.back() <= 'Z') {
    const std::string& root = drives_.roots[name.back() - 'A'];
    if (!root.empty()) return root;
  }
  return value;
}

std::string EnvironmentWithDrives::Origin(int letter) const {
  const std::string variable = DriveVariable(letter);
  if (!environment_.Get(variable).value_or("").empty()) return variable;
  if (!drives_.roots[letter].empty()) return drives_.origins[letter];
  return {};
}

Drives MapDrives(const platform::Environment& environment, const std::string& working_directory,
                 const CanonicalPath& canonical, const std::string& logical_directory) {
  using Components = std::vector<std::string>;
  Drives drives;
  // The host's path form is that of its working directory: "C:\..." on Windows.
  const bool windows = IsWindowsForm(working_directory);
  const Components working = HostComponents(working_directory);
  // Each mapped drive's root with its links resolved, then as written where that differs
  // but names the same directory (which a working directory reached through links, as the
  // shell shows it, may lie below).
  std::array<std::vector<Components>, kDriveCount> roots;
  for (int letter = 0; letter < kDriveCount; ++letter) {
    std::string value = environment.Get(DriveVariable(letter)).value_or("");
    if (value.empty() && letter == kDriveC) value = windows ? "C:\\" : "/";
    if (value.empty()) continue;
    if (windows && IsSeparator(value.front(), true) && !IsWindowsForm(value)) {
      value.insert(0, working.front());  // "\dir": on the working directory's volume
    } else if (windows ? !IsWindowsForm(value) : value.front() != '/') {
      value.insert(0, working_directory + (windows ? '\\' : '/'));
    }
    const std::optional<std::string> resolved = canonical(value);
    roots[letter].push_back(HostComponents(resolved.value_or(value)));
    drives.drive[letter].root = HostPathBelow(windows ? "" : "/", roots[letter].front());
    const Components written = HostComponents(value);
    if (resolved && written != roots[letter].front() &&
        canonical(HostPathBelow(windows ? "" : "/", written)) == resolved) {
      roots[letter].push_back(written);
    }
  }
  // The default drive is the mapped drive whose root, in one of `forms` forms, is the
  // deepest prefix of `directory`; its current directory is the rest of it.
  const auto holding = [&](const Components& directory, std::size_t forms) {
    std::size_t deepest = 0;
    for (int letter = 0; letter < kDriveCount; ++letter) {
      for (std::size_t form = 0; form < std::min(forms, roots[letter].size()); ++form) {
        const Components& root = roots[letter][form];
        const bool holds = root.size() <= directory.size() &&
                           std::equal(root.begin(), root.end(), directory.begin(),
                                      [windows](const std::string& a, const std::string& b) {
                                        return SameComponent(a, b, windows);
                                      });
        if (holds && (!drives.holds_working || root.size() > deepest)) {
          drives.holds_working = true;
          deepest = root.size();
          drives.current = letter;
        }
      }
    }
    if (drives.holds_working) {
      drives.drive[drives.current].directory.assign(directory.begin() + static_cast<long>(deepest),
                                                    directory.end());
    }
  };
  // The logical working directory first, then the one without links.
  if (!logical_directory.empty()) holding(HostComponents(logical_directory), 2);
  if (!drives.holds_working && !working_directory.empty()) holding(working, 1);
  return drives;
}

}  // namespace zonefix::dos
