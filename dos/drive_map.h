// The drives of this host: each letter maps to a host directory, and each mapped drive has
// a current directory below its root.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace zonefix::dos {

inline constexpr int kDriveCount = 26;  // A to Z
inline constexpr int kDriveC = 2;       // 0 = A

// One DOS drive.
struct Drive {
  std::string root;                    // host directory of the drive's root; empty: unmapped
  std::vector<std::string> directory;  // current directory: host names below the root

  bool mapped() const { return !root.empty(); }
};

struct Drives {
  std::array<Drive, kDriveCount> drive;  // A to Z
  int current = kDriveC;                 // the default drive, 0 = A
};

// Drives from ZONEFIX_DRIVE_A .. ZONEFIX_DRIVE_Z (drive C is "/" when its variable is unset);
// relative roots are taken below `workingDirectory`. The default drive is the mapped drive
// whose root holds `workingDirectory`, the deepest root winning, otherwise C; its current
// directory is the rest of `workingDirectory`. Every other drive starts at its root.
Drives MapDrives(const platform::Environment& environment, const std::string& workingDirectory);

// The components of a host path, with empty and "." components dropped and ".." taking away
// the component before it (never more than there are).
std::vector<std::string> HostComponents(std::string_view path);

// The host path of `components` below `root`.
std::string HostPathBelow(const std::string& root, const std::vector<std::string>& components);

}  // namespace zonefix::dos
