// The drive mounts of a DOSBox-style emulator config file: the "mount LETTER PATH" commands
// of its [autoexec] section, turned into host paths for the drive map.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zonefix::dos {

// A remark about one line of the config file: a note on a skipped command, or the error.
struct ConfigRemark {
  int line = 0;      // 1-based line of the config file
  std::string what;  // what happened there, one line

  bool operator==(const ConfigRemark&) const = default;
};

// One directory mount: drive `letter` ('A' to 'Z') is the host directory `path`.
struct DosboxMount {
  char letter = 'C';
  std::string path;  // absolute POSIX path, or a Windows path kept as written
  int line = 0;      // line of the mount command

  bool operator==(const DosboxMount&) const = default;
};

struct DosboxMounts {
  std::vector<DosboxMount> mounts;  // in the order the emulator makes them, one per letter
  std::vector<ConfigRemark> notes;  // commands skipped, for the caller to show
  bool failed = false;              // a mount command is malformed; `error` says where
  ConfigRemark error;
};

// Reads the mounts the emulator would make from `text`, a config file in `config_directory`:
// - the config: lines are trimmed; blank lines and lines starting with "#" or "%" are
//   comments; "[name]" starts a section (names case-insensitive, text after "]" ignored);
//   every [autoexec] section counts, read in order, as the emulator joins them; any other
//   section ends the current one.
// - the autoexec lines, as the emulator's shell runs them: "@" in front is dropped; "rem",
//   "::" and other ":" labels are comments; commands and options are case-insensitive;
//   "exit" ends the reading, since nothing after it runs.
// - "mount LETTER PATH [options]": options (-t TYPE, -label NAME, -size S, -freesize N,
//   -usecd N and flags) are ignored; a path with blanks stands in double quotes; a redirection
//   (">nul") ends the arguments; drive Z, the emulator's own, is skipped with a note; a second
//   mount of a letter is skipped, as the emulator keeps the first; "mount -u LETTER" undoes
//   a mount; "~" and "~/..." are taken below `home_directory` ("~user" is skipped with a
//   note); a relative POSIX path is taken below `config_directory`, which names the same
//   place wherever zonefix is started (the emulator itself takes the directory it was started
//   in, which for a board's own config is usually the config's); Windows paths
//   ("D:\dosbox\c", or any path with a backslash) are kept as written; trailing separators
//   are dropped ("/" and "D:\" stay).
// - imgmount commands, mounts of image files and overlay mounts are skipped with a note.
// Ends with `failed` at the first malformed mount command. A result without mounts is the
// caller's to refuse.
DosboxMounts ParseDosboxMounts(std::string_view text, std::string_view config_directory,
                               std::string_view home_directory);

// "zonefix: FILE:LINE: what", the form in which the caller shows a remark.
std::string RemarkLine(std::string_view file_name, const ConfigRemark& remark);

}  // namespace zonefix::dos
