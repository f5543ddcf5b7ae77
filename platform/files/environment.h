// The process environment: the variables the DOS layer reads (PATH, ZONEFIX_DRIVE_*, HOME),
// and the home directories of the host's users, which a leading "~user" names.
#pragma once

#include <optional>
#include <string>

namespace zonefix::platform {

// Abstract so that tests can set variables without touching the real environment.
class Environment {
 public:
  virtual ~Environment() = default;

  // The value of the variable named exactly `name`, or nothing when it is not set.
  virtual std::optional<std::string> Get(const std::string& name) const = 0;
  // The home directory of the host's user `user`, or nothing when there is no such user (or
  // the host keeps no such list).
  virtual std::optional<std::string> HomeOf(const std::string& user) const {
    static_cast<void>(user);
    return std::nullopt;
  }
};

}  // namespace zonefix::platform
