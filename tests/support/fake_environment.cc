/*
 * Looks names up in the maps a test has filled; a missing name gives nullopt, which keeps it apart
 * from a variable set to an empty value.
 */
#include "support/fake_environment.h"

namespace zonefix::testing {

std::optional<std::string> FakeEnvironment::Get(const std::string& name) const {
  const auto found = variables_.find(name);
  if (found == variables_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> FakeEnvironment::HomeOf(const std::string& user) const {
  const auto found = homes_.find(user);
  if (found == homes_.end()) return std::nullopt;
  return found->second;
}

}  // namespace zonefix::testing
