// The names a DOS emulator shows for host entries: a name DOS cannot hold as it is becomes
// an alias of the form NAME~N.EXT, as the emulator in Debian (0.74-3) builds it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zonefix::dos {

// The DOS name the emulator gives each of `names`, the entries of one host directory in the
// order the host lists them (without "." and ".."). A name is upper-cased (ASCII letters) and
// its blanks dropped; it gets an alias when it had blanks, when its base is over 8
// characters, when the part from its first dot is over 4 characters (leading dots are then
// dropped), or when an earlier entry already shows as it. The alias is the base's first
// characters, "~", a number N and the first four characters from the last dot; N is one
// more than that of the last earlier alias sharing the compared prefix, so it depends on the
// host's order. Characters DOS does not take are kept, and a trailing dot is dropped.
std::vector<std::string> EmulatorShortNames(const std::vector<std::string>& names);

// Whether `name` can be such an alias: it holds a "~".
bool MayBeShortAlias(std::string_view name);

}  // namespace zonefix::dos
