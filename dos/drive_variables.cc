/*
 * Reads the drive variables once, at construction, and answers later lookups of them from that
 * copy. Other names go to the wrapped environment at each call. That environment is held by
 * reference, so it must outlive this object.
 */
#include "dos/drive_variables.h"

#include "dos/drive_map.h"
#include "platform/files/home_path.h"

namespace zonefix::dos {

DriveVariables::DriveVariables(const platform::Environment& environment)
    : environment_(environment), values_(kDriveCount) {
  for (int letter = 0; letter < kDriveCount; ++letter) {
    const std::string name = DriveVariable(letter);
    std::string small = name;
    small.back() = static_cast<char>('a' + letter);
    std::optional<std::string> value = environment_.Get(name);
    const std::optional<std::string> small_value = environment_.Get(small);
    // A host whose names ignore case gives both names the one variable: no note then.
    if (!small_value.value_or("").empty() && small_value != value) {
      // A variable set to the empty string counts as unset here, so the small-letter value
      // replaces it.
      if (value.value_or("").empty()) {
        notes_.push_back(small + " taken as " + name + " (the variable's name ends in a capital)");
        value = small_value;
      } else {
        notes_.push_back(small + " ignored: " + name + " is set");
      }
    }
    if (value && !value->empty()) {
      value = platform::ExpandHome(*value, environment_);
      any_set_ = true;
    }
    values_[letter] = value;
  }
}

std::optional<std::string> DriveVariables::Get(const std::string& name) const {
  for (int letter = 0; letter < kDriveCount; ++letter) {
    if (name == DriveVariable(letter)) return values_[letter];
  }
  // A small-letter drive name also ends up here and reads as set, with "~" left unexpanded.
  return environment_.Get(name);
}

}  // namespace zonefix::dos
