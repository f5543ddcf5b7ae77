// The drive variables as the operator means them: ZONEFIX_DRIVE_A .. ZONEFIX_DRIVE_Z, also
// when typed with a small letter at the end, with a leading "~" expanded as the shell would.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files/environment.h"

namespace zonefix::dos {

// `environment` in which ZONEFIX_DRIVE_x reads as its variable with "~" or "~user" in front
// expanded; when it is unset or empty, ZONEFIX_DRIVE_ with the small letter is taken in its
// place, with a note. Every other name reads as it is set.
class DriveVariables : public platform::Environment {
 public:
  explicit DriveVariables(const platform::Environment& environment);

  std::optional<std::string> Get(const std::string& name) const override;
  std::optional<std::string> HomeOf(const std::string& user) const override {
    return environment_.HomeOf(user);
  }
  // Whether any drive variable is set and not empty.
  bool AnySet() const { return any_set_; }
  // The notes for the operator: each small-letter variable taken or left aside.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  const platform::Environment& environment_;
  std::vector<std::optional<std::string>> values_;  // A to Z, as taken
  std::vector<std::string> notes_;
  bool any_set_ = false;
};

}  // namespace zonefix::dos
