// The real process environment on Windows, read through the wide calls as UTF-8.
#pragma once

#include "platform/files/environment.h"

namespace zonefix::platform {

// Windows compares variable names without case: "Path" and "PATH" are one variable.
class WindowsEnvironment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) const override;
};

}  // namespace zonefix::platform
