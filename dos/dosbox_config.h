// The drive mounts of a DOSBox-style emulator config file: the "mount LETTER PATH" commands
// of its [autoexec] section, turned into host paths for the drive map.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/drive_map.h"
#include "platform/files/host_file_system.h"

namespace zonefix::dos {

// A remark about one line of the config file: a command skipped or read in part.
struct ConfigRemark {
  int line = 0;      // 1-based line of the config file
  std::string what;  // what happened there, one line

  bool operator==(const ConfigRemark&) const = default;
};

// One mount: drive `letter` ('A' to 'Z') is the host directory (or disk image) `path`.
struct DosboxMount {
  char letter = 'C';
  std::string path;  // absolute POSIX path, or a Windows path kept as written
  int line = 0;      // line of the mount command

  bool operator==(const DosboxMount&) const = default;
};

struct DosboxMounts {
  std::vector<DosboxMount> mounts;  // in the order the emulator makes them, one per letter
  std::vector<ConfigRemark> notes;  // commands skipped or read in part, for the caller to show
};

// What a mount's directory is on this host, as the emulator would find it.
enum class MountPlace {
  kDirectory,     // a directory: the mount is made
  kMissing,       // nothing there
  kNotDirectory,  // a file or anything else
  kForeign,       // a path of another host's form ("D:\dosbox\c" on POSIX), naming nothing here
};

// What is at host path `path`.
using MountPlaceCheck = std::function<MountPlace(const std::string& path)>;

// Reads the mounts the emulator would make from `text`, a config file in `config_directory`,
// `place` telling what each directory is; every line the emulator would not take as a mount
// is skipped, with a note where it looks meant as one:
// - the config: lines are trimmed; blank lines and lines starting with "#" or "%" are
//   comments; "[name]" starts a section (names case-insensitive, text after "]" ignored);
//   every [autoexec] section counts, read in order, as the emulator joins them; any other
//   section ends the current one.
// - the autoexec lines, as the emulator's shell runs them: "@" in front is dropped; "rem",
//   "::" and other ":" labels are comments; the command name ends at a blank or tab;
//   commands and options are case-insensitive; "exit" ends the reading, since nothing after
//   it runs.
// - the words of a mount command are split at blanks only (a tab is part of a word); a word
//   opening with a double quote runs to the next one, or to the end of the line; a
//   redirection (">nul") ends the arguments.
// - "mount" alone and "mount -cd" list drives and mount nothing; "mount ... -u LETTER"
//   undoes a mount, whatever else the line holds; "-t TYPE" (dir, floppy or cdrom, in small
//   letters), "-size S" and "-freesize N" are taken out wherever they stand (each the first
//   time, and only with a value after it); the first word left is the drive letter ("c" or
//   "c:") and the second the directory; words after it are ignored with a note, as the
//   emulator ignores them (a trailing "# comment" too). A line without a directory, with a
//   word that is no drive letter, or with another type mounts nothing, noted.
// - the directory: "~" and "~/..." are taken below `home_directory` ("~user" is skipped with
//   a note); a relative POSIX path below `config_directory`, which names the same place
//   wherever zonefix is started (the emulator itself takes the directory it was started in,
//   which for a board's own config is usually the config's), and so is a relative Windows
//   path (".\c", "boards\c") when `config_directory` is a Windows path; other Windows paths
//   ("D:\dosbox\c", or any path with a backslash) are kept as written; trailing separators are
//   dropped ("/" and "D:\" stay). A directory that `place` finds missing or no directory is skipped
//   with the emulator's own words, and so is one of another host's form; then a letter already
//   mounted is skipped, as the emulator keeps the first, and drive Z is the emulator's own.
// - an imgmount line maps its letter to a disk image (ReadImgmount), checked as a mount's
//   directory is but for a file in place of a directory.
// A result without mounts is the caller's to refuse.
DosboxMounts ParseDosboxMounts(std::string_view text, std::string_view config_directory,
                               std::string_view home_directory, const MountPlaceCheck& place);

// The drive roots that the mount lines of the config file `path` make, with where each came
// from, and the lines for the operator's standard error in `messages` (each note, and the
// refusal); nothing when the file cannot be read or no mount line gives a directory of this
// host. "~" is `home_directory`; relative paths are taken below the config's directory.
std::optional<ConfiguredDrives> ReadDosboxDrives(platform::HostFileSystem& files,
                                                 const std::string& path,
                                                 std::string_view home_directory,
                                                 std::vector<std::string>& messages);

// "FILE:LINE: what", the form in which the caller shows a remark.
std::string RemarkLine(std::string_view file_name, const ConfigRemark& remark);

}  // namespace zonefix::dos
