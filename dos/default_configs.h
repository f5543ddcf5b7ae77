// The emulators' own config files, where each emulator looks for its config when started
// without one, and the choice among them of the config that maps the board's drives; also
// several configs given in order, as the emulator reads its -conf files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dos/drive_map.h"
#include "platform/files/environment.h"
#include "platform/files/host_file_system.h"

namespace zonefix::dos {

// The host whose places are looked at: each emulator keeps its config elsewhere on each.
enum class ConfigHost { kPosix, kWindows, kMac };

// The host of `working_directory`'s form: Windows for "C:\...", else this build's POSIX kind.
ConfigHost ConfigHostOf(const std::string& working_directory);

// The config files there are, in the order they are tried: dosbox.conf and dosbox-x.conf in
// `working_directory`, as the emulators read them when started there; then DOSBox's
// dosbox-VERSION.conf (the newest version when several), DOSBox Staging's
// dosbox-staging.conf (XDG_CONFIG_HOME, ~/.config, its flatpak's) and DOSBox-X's
// dosbox-x.conf and dosbox-x-VERSION.conf, each in its places on `host`.
std::vector<std::string> DefaultConfigFiles(platform::HostFileSystem& files,
                                            const platform::Environment& environment,
                                            ConfigHost host, const std::string& working_directory);

// Which default config maps the drives.
struct ConfigChoice {
  std::optional<ConfiguredDrives> drives;  // the drives of the config taken; nothing for none
  std::vector<std::string> lines;          // for standard error before the screen
  bool refused = false;                    // several configs hold the working directory apart
};

// Takes, of `candidates`, the config whose mount of drive C holds the working directory of
// `files` (as the DOS machine maps it over `environment`, which sets no drive variable).
// When several do and map the drives differently, refuses, naming each file and mount line;
// when none does, takes none and names each config read and why it was not taken. The
// notes of the config taken are in `lines`.
ConfigChoice ChooseDefaultConfig(platform::HostFileSystem& files,
                                 const platform::Environment& environment,
                                 const std::vector<std::string>& candidates);

// The drives of the configs `paths`, read in order as the emulator reads several -conf files:
// the first mount of a letter is kept, and a later one skipped with a note. Nothing, with
// the reason in `messages`, when a file cannot be read or none mounts a host directory.
std::optional<ConfiguredDrives> ReadDosboxFiles(platform::HostFileSystem& files,
                                                const std::vector<std::string>& paths,
                                                const platform::Environment& environment,
                                                std::vector<std::string>& messages);

// The line that names where each configured drive came from: "drives from FILE: C: = ROOT
// (line 12)", "; from FILE2: ..." for a second file; FILE with "~" for the home directory.
// A letter whose variable `environment` sets is left out, as the variable wins; empty when
// no letter is left.
std::string DrivesFromLine(const ConfiguredDrives& drives,
                           const platform::Environment& environment);

// `path` as shown to the operator: "~/..." below the home directory, else as it is.
std::string ShownPath(const std::string& path, const platform::Environment& environment);

}  // namespace zonefix::dos
