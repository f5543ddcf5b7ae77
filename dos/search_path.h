// The list of directories in PATH, as DosSearchPath reads it on this host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zonefix::dos {

// The non-empty entries of a PATH value, in order, as written. Entries end at ";" and also at
// ":", except the ":" of a drive (one letter at the start of an entry, then ":"), so both
// "C:\DOS;C:\WC30" and "/usr/bin:/srv/bbs" list two directories.
std::vector<std::string> PathEntries(std::string_view value);

}  // namespace zonefix::dos
