// The process environment: the variables the DOS layer reads (PATH, ZONEFIX_DRIVE_*).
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
};

}  // namespace zonefix::platform
