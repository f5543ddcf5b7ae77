// An environment a test fills by hand; it starts empty.
#pragma once

#include <map>
#include <string>

#include "platform/files/environment.h"

namespace zonefix::testing {

class FakeEnvironment : public platform::Environment {
 public:
  std::optional<std::string> Get(const std::string& name) const override;
  std::optional<std::string> HomeOf(const std::string& user) const override;

  // Sets a variable (an empty value is still set).
  void Set(const std::string& name, const std::string& value) { variables_[name] = value; }
  // Removes a variable.
  void Unset(const std::string& name) { variables_.erase(name); }
  // Gives host user `user` the home directory `home`.
  void SetHome(const std::string& user, const std::string& home) { homes_[user] = home; }

 private:
  std::map<std::string, std::string> variables_;  // name to value
  std::map<std::string, std::string> homes_;      // user to home directory
};

}  // namespace zonefix::testing
