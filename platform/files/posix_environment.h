// The real process environment.
#pragma once

#include "platform/files/environment.h"

namespace zonefix::platform {

class PosixEnvironment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) const override;
  // From the user database (getpwnam_r).
  std::optional<std::string> HomeOf(const std::string& user) const override;
};

}  // namespace zonefix::platform
