/*
 * Looks up variables in the live process environment and home directories in the system's user
 * database, answering nullopt for whatever is not found.
 */
#include "platform/files/posix_environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace zonefix::platform {

std::optional<std::string> PosixEnvironment::Get(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> PosixEnvironment::HomeOf(const std::string& user) const {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // The suggestion is only a hint, and -1 when there is none; the loop below doubles a buffer that
  // proves too small, 4096 to 8192.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr) return std::nullopt;
  // pw_dir points into `buffer`, so the text must be copied out before returning.
  return std::string(found->pw_dir);
}

}  // namespace zonefix::platform
