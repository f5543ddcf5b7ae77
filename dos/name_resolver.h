// DOS names turned into host paths: drive letters, "\" and "/" separators, "." and "..",
// host names matched without regard to case, and the emulator's short aliases.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/drive_map.h"
#include "platform/files/host_file_system.h"

namespace zonefix::dos {

// A DOS name resolved against the drives and the host's names.
struct ResolvedName {
  int drive = 0;                        // 0 = A
  std::vector<std::string> components;  // host names below the drive root; the last may be new
  bool exists = true;                   // whether the whole name is on the host
  bool ambiguous = false;               // the last part matches several host entries
  std::string clash;                    // the host entries that clash, for the operator
  platform::HostFileKind kind = platform::HostFileKind::kDirectory;  // its kind, if it exists
};

// The name a service was given: up to its byte 0, or the whole text when it has none.
std::string_view DosNameOf(std::string_view text);

// Whether two names are equal when letters a-z and A-Z are not told apart.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The host's one entry for `name` in `directory`: equal to it but for case or, for a name
// with a "~", shown under it by the emulator (EmulatorShortNames, in the host's order).
// Returns 0, or a DOS error number; `found` stays false when there is no such entry, and
// also when several entries match (`clash` then names them, host paths joined by ", ", an
// alias match marked "(shown as ALIAS)"), so that one DOS name never stands for two host
// files.
uint8_t FindHostName(platform::HostFileSystem& fs, const std::string& directory,
                     const std::string& name, platform::HostDirEntry& entry, bool& found,
                     std::string& clash);

// Resolves `name`: "X:\..." from drive X's root, "X:..." from its current directory, "\..."
// from the default drive's root, anything else from the default drive's current directory.
// Doubled separators collapse; ".." at a root stays at the root. The last component may be
// missing (`exists` false); a missing, ambiguous or non-directory part before it gives path
// not found.
// Returns 0 or a DOS error number (15 for an unmapped drive).
uint8_t ResolveName(platform::HostFileSystem& fs, const Drives& drives, std::string_view name,
                    ResolvedName& resolved);

// The host path of a resolved name.
std::string HostPathOf(const Drives& drives, const ResolvedName& resolved);

}  // namespace zonefix::dos
