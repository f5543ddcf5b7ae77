/*
 * Checks MatchesWildcard on a table of patterns and names, where letter case is ignored and *.*
 * also takes a name without a dot.
 */
#include "dos/wildcard.h"

#include <gtest/gtest.h>

namespace zonefix::dos {
namespace {

TEST(WildcardTest, DosLikeMatching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"ALLUSERS.DAT", "allusers.dat", true},
      {"ALLUSERS.DAT", "ALLUSERS.DA", false},
      {"*.DAT", "users.dat", true},
      {"*.DAT", "users.txt", false},
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      {"*", "a.b", true},
      {"USERS.*", "USERS", true},
      {"A?C", "ABC", true},
      {"A?C", "AC", false},
      {"FILE????", "FILE1", true},
      {"A??.TXT", "A.TXT", true},
      {"A?.TXT", "A.B.TXT", false},
      {"?", "", true},
      {"", "", true},
      {"", "X", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace zonefix::dos
