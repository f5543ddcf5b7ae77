/*
 * Walks a DOS name part by part against the real directories and gathers the host's own spellings.
 * ResolveName picks the drive and starting directory, then has FindHostName look up each named
 * part below the components found so far, so every look-up depends on the one before. The outcome
 * travels in ResolvedName, which HostPathOf joins to the drive root. Nothing is kept between
 * calls.
 */
#include "dos/name_resolver.h"

#include <algorithm>

#include "dos/error_codes.h"
#include "dos/short_names.h"

namespace zonefix::dos {
namespace {

char UpperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The components of the part of a DOS name after its drive, with empty ones dropped.
std::vector<std::string_view> DosComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The extra step at path.size() closes the last part: "\DOS\\BIN" gives "DOS" and "BIN". The
  // views point into `path`, which must outlive them.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::string_view DosNameOf(std::string_view text) {
  const std::size_t end = text.find('\0');
  return end == std::string_view::npos ? text : text.substr(0, end);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperLetter(a[i]) != UpperLetter(b[i])) return false;
  }
  return true;
}

uint8_t FindHostName(platform::HostFileSystem& fs, const std::string& directory,
                     const std::string& name, platform::HostDirEntry& entry, bool& found,
                     std::string& clash) {
  found = false;
  clash.clear();
  platform::HostFileInfo info;
  const platform::HostResult exact = fs.Stat(HostPathBelow(directory, {name}), info);
  if (!exact.ok() && exact.error != platform::HostError::kNotFound) return DosErrorForHost(exact);
  std::vector<platform::HostDirEntry> entries;
  const platform::HostResult listed = fs.ListDirectory(directory, entries);
  if (!listed.ok()) {
    // A directory that can be searched but not listed still answers for the exact spelling.
    if (!exact.ok()) return DosErrorForHost(listed);
    entry = {name, info.kind};
    found = true;
    return kDosOk;
  }
  std::vector<platform::HostDirEntry> matches;
  std::vector<std::string> aliases;  // beside each match: the alias it matched by, or empty
  for (const platform::HostDirEntry& candidate : entries) {
    if (SameNameIgnoringCase(candidate.name, name)) {
      matches.push_back(candidate);
      aliases.emplace_back();
    }
  }
  // A name of the alias form also stands for the entry the emulator shows under it.
  if (MayBeShortAlias(name)) {
    std::vector<std::string> names;
    for (const platform::HostDirEntry& candidate : entries) names.push_back(candidate.name);
    // The whole listing goes in, in host order, because an alias number depends on the entries
    // before it; shown[i] belongs to entries[i].
    const std::vector<std::string> shown = EmulatorShortNames(names);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The second test skips an entry already matched by its own name; adding it twice would look
      // like a clash.
      if (SameNameIgnoringCase(shown[i], name) && !SameNameIgnoringCase(entries[i].name, name)) {
        matches.push_back(entries[i]);
        aliases.push_back(shown[i]);
      }
    }
  }
  // An exact spelling gets no preference: with "readme" and "README" both present, either name is
  // a clash.
  if (matches.size() == 1) {
    entry = matches.front();
    found = true;
  } else if (matches.size() > 1) {
    std::vector<std::string> clashing;
    for (std::size_t i = 0; i < matches.size(); ++i) {
      clashing.push_back(HostPathBelow(directory, {matches[i].name}));
      if (!aliases[i].empty()) clashing.back() += " (shown as " + aliases[i] + ")";
    }
    // Sorting keeps the text independent of the host's listing order.
    std::sort(clashing.begin(), clashing.end());
    for (const std::string& match : clashing) {
      if (!clash.empty()) clash += ", ";
      clash += match;
    }
  }
  return kDosOk;
}

uint8_t ResolveName(platform::HostFileSystem& fs, const Drives& drives, std::string_view name,
                    ResolvedName& resolved) {
  resolved = ResolvedName{};
  resolved.drive = drives.current;
  if (name.size() >= 2 && name[1] == ':' && UpperLetter(name[0]) >= 'A' &&
      UpperLetter(name[0]) <= 'Z') {
    resolved.drive = UpperLetter(name[0]) - 'A';
    name.remove_prefix(2);
  }
  const Drive& drive = drives.drive[resolved.drive];
  if (!drive.mapped()) return kInvalidDrive;
  // "C:\X" starts with no components, at the root; "C:X" and a bare "C:" start from the drive's
  // current directory.
  if (name.empty() || !IsSeparator(name.front())) resolved.components = drive.directory;

  for (std::string_view part : DosComponents(name)) {
    // Only the last component may be missing or other than a directory.
    if (!resolved.exists || resolved.kind != platform::HostFileKind::kDirectory) {
      return kPathNotFound;
    }
    if (part == ".") continue;
    if (part == "..") {
      if (!resolved.components.empty()) resolved.components.pop_back();
      continue;
    }
    platform::HostDirEntry entry;
    bool found = false;
    const std::string directory = HostPathBelow(drive.root, resolved.components);
    const uint8_t error =
        FindHostName(fs, directory, std::string(part), entry, found, resolved.clash);
    if (error != kDosOk) return error;
    if (found) {
      resolved.components.push_back(entry.name);
      resolved.kind = entry.kind;
    } else {
      // The part is kept as typed and the call still succeeds, so callers must check `exists`.
      // FindHostName clears `clash` on each call, so text there means that this very part matched
      // several entries.
      resolved.components.emplace_back(part);
      resolved.exists = false;
      resolved.ambiguous = !resolved.clash.empty();
    }
  }
  return kDosOk;
}

// For a missing last part this is the path where it would be created.
std::string HostPathOf(const Drives& drives, const ResolvedName& resolved) {
  return HostPathBelow(drives.drive[resolved.drive].root, resolved.components);
}

}  // namespace zonefix::dos
