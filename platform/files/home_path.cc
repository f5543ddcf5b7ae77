#include "platform/files/home_path.h"

#include <algorithm>
#include <optional>

namespace zonefix::platform {

std::string HomeDirectory(const Environment& environment) {
  const std::string home = environment.Get("HOME").value_or("");
  return home.empty() ? environment.Get("USERPROFILE").value_or("") : home;
}

std::string ExpandHome(const std::string& path, const Environment& environment) {
  if (!path.starts_with('~')) return path;
  const std::size_t end = std::min(path.find('/'), path.size());
  const std::string user = path.substr(1, end - 1);
  const std::optional<std::string> home =
      user.empty() ? std::optional<std::string>(HomeDirectory(environment))
                   : environment.HomeOf(user);
  if (!home || home->empty()) return path;
  // "~/x" below a home of "/" is "/x", not "//x".
  std::string rest = path.substr(end);
  if (home->ends_with('/') && rest.starts_with('/')) rest.erase(0, 1);
  return *home + rest;
}

}  // namespace zonefix::platform
