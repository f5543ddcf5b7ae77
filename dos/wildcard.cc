/*
 * Matches by recursion on the front of the pattern; each step uses up a character of the pattern,
 * the name or both, so the recursion ends.
 */
#include "dos/wildcard.h"

#include "dos/name_resolver.h"

namespace zonefix::dos {
namespace {

// Whether `pattern` from its start is only "?"s up to its next "." or its end.
bool OnlyQueriesToPartEnd(std::string_view pattern) {
  for (char c : pattern) {
    if (c == '.') return true;
    if (c != '?') return false;
  }
  return true;
}

// Whether `pattern` is "." followed only by "*"s.
bool IsEmptyExtension(std::string_view pattern) {
  if (pattern.empty() || pattern.front() != '.') return false;
  return pattern.find_first_not_of('*', 1) == std::string_view::npos;
}

}  // namespace

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  // Tested before the head, as "." would otherwise need a character: "README" matches "*.*" once
  // "*" has taken all six letters and ".*" is left.
  if (name.empty() && IsEmptyExtension(pattern)) return true;
  const char head = pattern.front();
  const std::string_view rest = pattern.substr(1);
  if (head == '*') {
    return MatchesWildcard(rest, name) ||
           (!name.empty() && MatchesWildcard(pattern, name.substr(1)));
  }
  if (head == '?') {
    if (!name.empty() && name.front() != '.' && MatchesWildcard(rest, name.substr(1))) return true;
    return OnlyQueriesToPartEnd(pattern) && MatchesWildcard(rest, name);
  }
  return !name.empty() && SameNameIgnoringCase(pattern.substr(0, 1), name.substr(0, 1)) &&
         MatchesWildcard(rest, name.substr(1));
}

}  // namespace zonefix::dos
