#include "dos/default_configs.h"

#include <algorithm>
#include <span>

#include "dos/dos_machine.h"
#include "dos/dosbox_config.h"
#include "platform/files/home_path.h"
#include "platform/files/read_text_file.h"

namespace zonefix::dos {

namespace {

// Configs stay far below this, as the reader of one config holds them.
constexpr std::size_t kConfigLimit = 1 << 20;

// One place an emulator keeps its config: `name` in `directory`, or, when `versioned`, the
// newest of the names `name` + VERSION + `suffix` there.
struct ConfigPlace {
  std::string directory;
  std::string name;
  bool versioned = false;
  std::string suffix;
};

// The place of the file `name` in `directory`.
ConfigPlace Exact(std::string directory, std::string name) {
  return {std::move(directory), std::move(name), false, ""};
}

// The place of the newest `prefix` + VERSION + `suffix` in `directory`.
ConfigPlace Versioned(std::string directory, std::string prefix, std::string suffix) {
  return {std::move(directory), std::move(prefix), true, std::move(suffix)};
}

// Whether `c` is an ASCII digit.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether version `a` is older than `b`: runs of digits compare as numbers, other runs as
// text, and a version that goes on past the other's end is the newer ("0.74-3" > "0.74").
bool OlderVersion(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t end_a = i;
      std::size_t end_b = j;
      while (end_a < a.size() && IsDigit(a[end_a])) ++end_a;
      while (end_b < b.size() && IsDigit(b[end_b])) ++end_b;
      // Equal numbers may differ in leading zeros only; the shorter run then is the same.
      const std::string_view run_a = a.substr(i, end_a - i);
      const std::string_view run_b = b.substr(j, end_b - j);
      const std::size_t lead_a = std::min(run_a.find_first_not_of('0'), run_a.size());
      const std::size_t lead_b = std::min(run_b.find_first_not_of('0'), run_b.size());
      const std::string_view number_a = run_a.substr(lead_a);
      const std::string_view number_b = run_b.substr(lead_b);
      if (number_a.size() != number_b.size()) return number_a.size() < number_b.size();
      if (number_a != number_b) return number_a < number_b;
      i = end_a;
      j = end_b;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

// `name` in `directory`, with the separator of `host`.
std::string Join(const std::string& directory, const std::string& name, ConfigHost host) {
  const char separator = host == ConfigHost::kWindows ? '\\' : '/';
  if (directory.empty() || directory.back() == separator) return directory + name;
  return directory + separator + name;
}

// The places of each emulator's config on `host`, in the order they are tried after the
// working directory. The flatpak and XDG places are those of the emulators' own manuals.
std::vector<ConfigPlace> PlacesOn(ConfigHost host, const platform::Environment& environment) {
  std::vector<ConfigPlace> places;
  if (host == ConfigHost::kWindows) {
    const std::string local = environment.Get("LOCALAPPDATA").value_or("");
    if (local.empty()) return places;
    const std::string dosbox = Join(local, "DOSBox", host);
    const std::string dosbox_x = Join(local, "DOSBox-X", host);
    places = {Versioned(dosbox, "dosbox-", ".conf"), Exact(dosbox, "dosbox-staging.conf"),
              Exact(dosbox_x, "dosbox-x.conf"), Versioned(dosbox_x, "dosbox-x-", ".conf")};
    return places;
  }
  const std::string home = platform::HomeDirectory(environment);
  if (home.empty()) return places;
  if (host == ConfigHost::kMac) {
    const std::string preferences = home + "/Library/Preferences";
    places = {Versioned(preferences, "DOSBox ", " Preferences"),
              Exact(preferences + "/DOSBox", "dosbox-staging.conf"),
              Exact(preferences + "/DOSBox-X", "dosbox-x.conf"),
              Versioned(preferences + "/DOSBox-X", "dosbox-x-", ".conf")};
    return places;
  }
  places.push_back(Versioned(home + "/.dosbox", "dosbox-", ".conf"));
  // XDG_CONFIG_HOME counts only when absolute; ~/.config is its default.
  std::vector<std::string> config_homes;
  const std::string xdg = environment.Get("XDG_CONFIG_HOME").value_or("");
  if (xdg.starts_with('/')) config_homes.push_back(xdg);
  config_homes.push_back(home + "/.config");
  for (const std::string& config : config_homes) {
    places.push_back(Exact(config + "/dosbox", "dosbox-staging.conf"));
  }
  places.push_back(
      Exact(home + "/.var/app/io.github.dosbox-staging/config/dosbox", "dosbox-staging.conf"));
  for (const std::string& config : config_homes) {
    places.push_back(Exact(config + "/dosbox-x", "dosbox-x.conf"));
    places.push_back(Versioned(config + "/dosbox-x", "dosbox-x-", ".conf"));
  }
  const std::string flatpak_x = home + "/.var/app/com.dosbox_x.DOSBox-X/config/dosbox-x";
  places.push_back(Exact(flatpak_x, "dosbox-x.conf"));
  places.push_back(Versioned(flatpak_x, "dosbox-x-", ".conf"));
  return places;
}

// Whether `path` is a file (or a link to one) on the host.
bool IsFile(platform::HostFileSystem& files, const std::string& path) {
  platform::HostFileInfo info;
  return files.Stat(path, info).ok() && info.kind == platform::HostFileKind::kRegular;
}

// The file `place` names on the host, if there is one: for a versioned place the newest
// version; another emulator's names ("dosbox-x-...", "dosbox-staging...") are no version.
std::optional<std::string> FileOf(platform::HostFileSystem& files, const ConfigPlace& place,
                                  ConfigHost host) {
  if (!place.versioned) {
    const std::string path = Join(place.directory, place.name, host);
    if (IsFile(files, path)) return path;
    return std::nullopt;
  }
  std::vector<platform::HostDirEntry> entries;
  if (!files.ListDirectory(place.directory, entries).ok()) return std::nullopt;
  std::optional<std::string> newest;
  std::string newest_version;
  for (const platform::HostDirEntry& entry : entries) {
    const std::string& name = entry.name;
    if (name.size() <= place.name.size() + place.suffix.size() || !name.starts_with(place.name) ||
        !name.ends_with(place.suffix)) {
      continue;
    }
    const std::string version =
        name.substr(place.name.size(), name.size() - place.name.size() - place.suffix.size());
    if (version.starts_with("x-") || version.starts_with("X-") || version.starts_with("staging")) {
      continue;
    }
    const std::string path = Join(place.directory, name, host);
    if ((!newest || OlderVersion(newest_version, version)) && IsFile(files, path)) {
      newest = path;
      newest_version = version;
    }
  }
  return newest;
}

// The file and line of an origin "FILE:LINE".
std::pair<std::string, std::string> FileAndLine(const std::string& origin) {
  const std::size_t colon = origin.rfind(':');
  if (colon == std::string::npos) return {origin, ""};
  return {origin.substr(0, colon), origin.substr(colon + 1)};
}

// Line `number` (from 1) of the host file `path`, trimmed; empty when there is none.
std::string LineOf(platform::HostFileSystem& files, const std::string& path,
                   const std::string& number) {
  const platform::TextFileRead read = platform::ReadTextFile(files, path, kConfigLimit);
  if (!read.text || number.empty()) return {};
  std::size_t start = 0;
  for (int line = 1; line < std::stoi(number) && start != std::string::npos; ++line) {
    start = read.text->find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  std::string text = read.text->substr(start, read.text->find('\n', start) - start);
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t\r");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The drive roots the DOS machine makes of `drives` over `environment`, and whether the
// working directory then lies on drive C: only C's mount counts for that.
struct MachineDrives {
  std::array<std::string, kDriveCount> roots;
  bool c_holds_working = false;
};

MachineDrives MapConfigured(platform::HostFileSystem& files,
                            const platform::Environment& environment,
                            const ConfiguredDrives& drives) {
  MachineDrives mapped;
  {
    const EnvironmentWithDrives with_drives(environment, drives);
    const DosMachine machine(files, with_drives, std::span<uint8_t>());
    for (int letter = 0; letter < kDriveCount; ++letter) {
      mapped.roots[letter] = machine.drives().drive[letter].root;
    }
  }
  ConfiguredDrives drive_c;
  drive_c.roots[kDriveC] = drives.roots[kDriveC];
  const EnvironmentWithDrives with_c(environment, drive_c);
  const DosMachine machine(files, with_c, std::span<uint8_t>());
  mapped.c_holds_working = machine.WorkingDirectoryOnDrive();
  return mapped;
}

}  // namespace

ConfigHost ConfigHostOf(const std::string& working_directory) {
  if (working_directory.size() >= 2 && working_directory[1] == ':') return ConfigHost::kWindows;
  if (working_directory.starts_with("\\\\")) return ConfigHost::kWindows;
#if defined(__APPLE__)
  return ConfigHost::kMac;
#else
  return ConfigHost::kPosix;
#endif
}

std::vector<std::string> DefaultConfigFiles(platform::HostFileSystem& files,
                                            const platform::Environment& environment,
                                            ConfigHost host, const std::string& working_directory) {
  std::vector<ConfigPlace> places;
  if (!working_directory.empty()) {
    places.push_back(Exact(working_directory, "dosbox.conf"));
    places.push_back(Exact(working_directory, "dosbox-x.conf"));
  }
  const std::vector<ConfigPlace> own = PlacesOn(host, environment);
  places.insert(places.end(), own.begin(), own.end());
  std::vector<std::string> found;
  for (const ConfigPlace& place : places) {
    const std::optional<std::string> path = FileOf(files, place, host);
    // XDG_CONFIG_HOME may be ~/.config itself: each file is read once.
    if (path && std::find(found.begin(), found.end(), *path) == found.end()) {
      found.push_back(*path);
    }
  }
  return found;
}

ConfigChoice ChooseDefaultConfig(platform::HostFileSystem& files,
                                 const platform::Environment& environment,
                                 const std::vector<std::string>& candidates) {
  const std::string home = platform::HomeDirectory(environment);
  struct Taken {
    ConfiguredDrives drives;
    std::array<std::string, kDriveCount> roots;
    std::vector<std::string> notes;
  };
  std::vector<Taken> taken;
  std::vector<std::string> passed;  // why each config read was not taken
  for (const std::string& path : candidates) {
    std::vector<std::string> notes;
    const std::optional<ConfiguredDrives> drives = ReadDosboxDrives(files, path, home, notes);
    const std::string shown = ShownPath(path, environment);
    if (!drives) {
      // A file the host would not read says why; any other mounts no directory of this host.
      const bool unread = !notes.empty() && notes.back().starts_with("cannot read");
      passed.push_back(unread ? notes.back() : shown + " mounts no host directory");
      continue;
    }
    if (drives->roots[kDriveC].empty()) {
      passed.push_back(shown + " mounts no drive C");
      continue;
    }
    const MachineDrives mapped = MapConfigured(files, environment, *drives);
    if (!mapped.c_holds_working) {
      passed.push_back(shown + " mounts drive C at " + drives->roots[kDriveC] + " (line " +
                       FileAndLine(drives->origins[kDriveC]).second + ")");
      continue;
    }
    taken.push_back({*drives, mapped.roots, notes});
  }
  ConfigChoice choice;
  if (taken.empty()) {
    if (passed.empty()) return choice;
    std::string directory;
    files.CurrentDirectory(directory);
    choice.lines.push_back("no emulator config mounts drive C over " + directory +
                           ", so none is taken:");
    for (const std::string& line : passed) choice.lines.push_back("  " + line);
    return choice;
  }
  const bool agree = std::all_of(taken.begin(), taken.end(), [&](const Taken& other) {
    return other.roots == taken.front().roots;
  });
  if (!agree) {
    choice.refused = true;
    choice.lines.push_back(
        "the emulator configs that hold this directory on drive C map the drives differently; "
        "name the board's with --dosbox-conf FILE or map drive C with ZONEFIX_DRIVE_C:");
    for (const Taken& config : taken) {
      const auto [file, line] = FileAndLine(config.drives.origins[kDriveC]);
      choice.lines.push_back("  " + ShownPath(file, environment) + " line " + line + ": " +
                             LineOf(files, file, line));
    }
    return choice;
  }
  choice.drives = taken.front().drives;
  choice.lines = taken.front().notes;
  return choice;
}

std::optional<ConfiguredDrives> ReadDosboxFiles(platform::HostFileSystem& files,
                                                const std::vector<std::string>& paths,
                                                const platform::Environment& environment,
                                                std::vector<std::string>& messages) {
  if (paths.size() == 1) {
    return ReadDosboxDrives(files, paths.front(), platform::HomeDirectory(environment), messages);
  }
  ConfiguredDrives merged;
  bool any = false;
  for (const std::string& path : paths) {
    const platform::TextFileRead read = platform::ReadTextFile(files, path, kConfigLimit);
    if (!read.text) {
      messages.push_back("cannot read the DOSBox config " + path + ": " + read.reason);
      return std::nullopt;
    }
    const std::optional<ConfiguredDrives> drives =
        ReadDosboxDrives(files, path, platform::HomeDirectory(environment), messages);
    if (!drives) continue;
    for (int letter = 0; letter < kDriveCount; ++letter) {
      if (drives->roots[letter].empty()) continue;
      if (!merged.roots[letter].empty()) {
        const auto [file, line] = FileAndLine(merged.origins[letter]);
        messages.push_back(
            drives->origins[letter] + ": drive " + std::string(1, static_cast<char>('A' + letter)) +
            " is already mounted by " + file + " line " + line + "; the emulator keeps that mount");
        continue;
      }
      merged.roots[letter] = drives->roots[letter];
      merged.origins[letter] = drives->origins[letter];
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return merged;
}

std::string DrivesFromLine(const ConfiguredDrives& drives,
                           const platform::Environment& environment) {
  std::string line;
  std::string file_now;
  for (int letter = 0; letter < kDriveCount; ++letter) {
    // A drive variable wins over the config for its letter.
    if (drives.roots[letter].empty() ||
        !environment.Get(DriveVariable(letter)).value_or("").empty()) {
      continue;
    }
    const auto [file, number] = FileAndLine(drives.origins[letter]);
    if (line.empty() || file != file_now) {
      line += (line.empty() ? "drives from " : "; from ") + ShownPath(file, environment) + ": ";
      file_now = file;
    } else {
      line += ", ";
    }
    // The root as the config gives it, without "." and ".." ("~/../dos" is "/home/dos").
    const std::string& root = drives.roots[letter];
    const bool windows = root.size() >= 2 && root[1] == ':';
    line += std::string(1, static_cast<char>('A' + letter)) +
            ": = " + HostPathBelow(windows ? "" : "/", HostComponents(root)) + " (line " + number +
            ")";
  }
  return line;
}

std::string ShownPath(const std::string& path, const platform::Environment& environment) {
  const std::string home = platform::HomeDirectory(environment);
  if (home.empty() || home == "/" || !home.starts_with('/')) return path;
  if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/') {
    return "~" + path.substr(home.size());
  }
  return path;
}

}  // namespace zonefix::dos
