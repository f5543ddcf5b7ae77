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

std::optional<std::string> EnvironmentWithDrives::Get(const std::string& name) const {
  std::optional<std::string> value = environment_.Get(name);
  constexpr std::string_view kPrefix = "ZONEFIX_DRIVE_";
  if (value.value_or("").empty() && name.size() == kPrefix.size() + 1 &&
      name.starts_with(kPrefix) && name.back() >= 'A' && name.back() <= 'Z') {
    const std::string& root = roots_[name.back() - 'A'];
    if (!root.empty()) return root;
  }
  return value;
}

Drives MapDrives(const platform::Environment& environment, const std::string& workingDirectory,
                 const CanonicalPath& canonical) {
  Drives drives;
  // The host's path form is that of its working directory: "C:\..." on Windows.
  const bool windows = IsWindowsForm(workingDirectory);
  const std::vector<std::string> working = HostComponents(workingDirectory);
  std::size_t deepest = 0;
  bool found = false;
  for (int letter = 0; letter < kDriveCount; ++letter) {
    std::string variable = "ZONEFIX_DRIVE_";
    variable.push_back(static_cast<char>('A' + letter));
    std::string value = environment.Get(variable).value_or("");
    if (value.empty() && letter == kDriveC) value = windows ? "C:\\" : "/";
    if (value.empty()) continue;
    if (windows && IsSeparator(value.front(), true) && !IsWindowsForm(value)) {
      value.insert(0, working.front());  // "\dir": on the working directory's volume
    } else if (windows ? !IsWindowsForm(value) : value.front() != '/') {
      value.insert(0, workingDirectory + (windows ? '\\' : '/'));
    }
    const std::vector<std::string> root = HostComponents(canonical(value).value_or(value));
    drives.drive[letter].root = HostPathBelow(windows ? "" : "/", root);
    // The working directory lies on this drive when the root is a prefix of it.
    const bool holds = !workingDirectory.empty() && root.size() <= working.size() &&
                       std::equal(root.begin(), root.end(), working.begin(),
                                  [windows](const std::string& a, const std::string& b) {
                                    return SameComponent(a, b, windows);
                                  });
    if (holds && (!found || root.size() > deepest)) {
      found = true;
      deepest = root.size();
      drives.current = letter;
    }
  }
  drives.holdsWorking = found;
  if (found) {
    drives.drive[drives.current].directory.assign(working.begin() + static_cast<long>(deepest),
                                                  working.end());
  }
  return drives;
}

}  // namespace zonefix::dos
