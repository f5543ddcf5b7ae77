// DOS-like matching of a name against a pattern holding the wildcards * and ?.
#pragma once

#include <string_view>

namespace zonefix::dos {

// Whether `name` matches `pattern`, letters compared without regard to case. "*" matches any
// run of characters; "?" matches one character, or none where only "?"s are left before the
// next "." or the end; a trailing ".*" (or ".") also matches a name without an extension, so
// "*.*" matches every name.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// Whether `pattern` holds a wildcard.
bool HasWildcard(std::string_view pattern);

}  // namespace zonefix::dos
