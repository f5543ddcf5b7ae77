#include "dos/drive_map.h"

#include <algorithm>

namespace zonefix::dos {

std::vector<std::string> HostComponents(std::string_view path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    start = end + 1;
  }
  return components;
}

std::string HostPathBelow(const std::string& root, const std::vector<std::string>& components) {
  std::string path = root;
  for (const std::string& component : components) {
    if (path.empty() || path.back() != '/') path += '/';
    path += component;
  }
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
  const std::vector<std::string> working = HostComponents(workingDirectory);
  std::size_t deepest = 0;
  bool found = false;
  for (int letter = 0; letter < kDriveCount; ++letter) {
    std::string variable = "ZONEFIX_DRIVE_";
    variable.push_back(static_cast<char>('A' + letter));
    std::string value = environment.Get(variable).value_or("");
    if (value.empty() && letter == kDriveC) value.assign(1, '/');
    if (value.empty()) continue;
    if (value.front() != '/') value.insert(0, workingDirectory + '/');
    const std::vector<std::string> root = HostComponents(canonical(value).value_or(value));
    drives.drive[letter].root = HostPathBelow("/", root);
    // The working directory lies on this drive when the root is a prefix of it.
    const bool holds = !workingDirectory.empty() && root.size() <= working.size() &&
                       std::equal(root.begin(), root.end(), working.begin());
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
