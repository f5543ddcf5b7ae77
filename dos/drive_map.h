// The drives of this host: each letter maps to a host directory, and each mapped drive has
// a current directory below its root.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/environment.h"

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
  bool holds_working = false;  // the default drive holds the working directory (or the board's)
};

// The host path of an existing `path` with its links resolved; nothing when there is none.
using CanonicalPath = std::function<std::optional<std::string>(const std::string& path)>;

// Drives from ZONEFIX_DRIVE_A .. ZONEFIX_DRIVE_Z (drive C is "/" when its variable is unset,
// "C:\" when `working_directory` is a Windows path, whose names compare without case);
// relative roots are taken below `working_directory`, and each root is taken in its
// `canonical` form when it has one, since `working_directory` comes without links. The
// default drive is the mapped drive whose root holds the working directory, the deepest root
// winning, its current directory the rest of it: first `logical_directory` (the same
// directory reached through links, as the shell shows it; empty for none), held by a root
// in its canonical form or as written, then `working_directory`. When no root holds either,
// C at its root. Every other drive starts at its root.
Drives MapDrives(const platform::Environment& environment, const std::string& working_directory,
                 const CanonicalPath& canonical, const std::string& logical_directory = "");

// The name of the variable that maps drive `letter` (0 = A): "ZONEFIX_DRIVE_A" and so on.
std::string DriveVariable(int letter);

// Drive roots from a second source, as from an emulator's config file.
struct ConfiguredDrives {
  std::array<std::string, kDriveCount> roots;    // A to Z; empty for none
  std::array<std::string, kDriveCount> origins;  // where each root was given ("FILE:LINE")
};

// `environment` with drive roots as a second source: ZONEFIX_DRIVE_x, when unset or empty,
// reads as the configured root of its letter (empty: unset), so that a variable always wins
// over the config for its letter. Every other name reads as set.
class EnvironmentWithDrives : public platform::Environment {
 public:
  EnvironmentWithDrives(const platform::Environment& environment, ConfiguredDrives drives)
      : environment_(environment), drives_(std::move(drives)) {}

  std::optional<std::string> Get(const std::string& name) const override;
  // Where the root of drive `letter` (0 = A) comes from: "ZONEFIX_DRIVE_x", the config's
  // "FILE:LINE", or empty when it is unset.
  std::string Origin(int letter) const;

 private:
  const platform::Environment& environment_;
  ConfiguredDrives drives_;
};

// The components of a host path, with empty and "." components dropped and ".." taking away
// the component before it (never more than there are). A Windows path ("C:\x", "\\server\share\x")
// splits at both separators and keeps its volume ("C:") as the first component.
std::vector<std::string> HostComponents(std::string_view path);

// The host path of `components` below `root`, joined with "\\" in a Windows path.
std::string HostPathBelow(const std::string& root, const std::vector<std::string>& components);

}  // namespace zonefix::dos
