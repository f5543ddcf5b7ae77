/*
 * Copies the value out of getenv's storage; a variable set to nothing gives an empty string, not
 * nullopt.
 */
#include "platform/files/posix_environment.h"

#include <cstdlib>

namespace zonefix::platform {

std::optional<std::string> PosixEnvironment::Get(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace zonefix::platform
