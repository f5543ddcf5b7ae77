// A leading "~" or "~user" in a path the operator gave, taken as the shell takes it.
#pragma once

#include <string>

#include "platform/files/environment.h"

namespace zonefix::platform {

// The home directory "~" stands for: HOME, else USERPROFILE (Windows); empty when neither is
// set.
std::string HomeDirectory(const Environment& environment);

// `path` with a leading "~" (up to the first "/", or the whole path) replaced by
// HomeDirectory, and a leading "~user" by that user's home directory, as the shell expands
// them; `path` as it is when it has no such start or the home is not known.
std::string ExpandHome(const std::string& path, const Environment& environment);

}  // namespace zonefix::platform
