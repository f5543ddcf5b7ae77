#include "dos/short_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zonefix::dos {
namespace {

using Listing = std::vector<std::pair<std::string, std::string>>;  // host name, DOS name

// The names the emulator in Debian (0.74-3) showed for these directories, run headless with
// "dir > O:\DIR.TXT" on a mounted drive, each directory's entries in the order the host
// listed them. Each file's size told which line of the listing was which entry.
const std::vector<std::pair<const char*, Listing>> kRecorded = {
    {"long bases, long and many extensions, blanks, case twins, a real ~ name",
     {{"readme.txt", "README.TXT"},
      {"README.TXT", "README~1.TXT"},  // the second to show as README.TXT
      {".hidden", "HIDDEN~1"},         // leading dots dropped with an extension over 3
      {"a b", "AB~1"},
      {"a.b.c", "A.B.C"},  // two dots, but nothing over 3 from the first one
      {"abcdefghij", "ABCDEF~1"},
      {"UserData2024", "USERDA~1"},  // a directory
      {"verylongname.text", "VERYLO~1.TEX"},
      {"x+y.dat", "X+Y.DAT"},  // characters DOS does not take are kept
      {"ab~1", "AB~1~2"},      // AB~1 is taken already
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"My Board.txt", "MYBOAR~1.TXT"}}},
    {"dots, blanks at either end, bytes above 127",
     {{"a,b", "A,B"},
      {"a..b", "A..B"},
      {"abc.defg.h", "ABC~1.H"},
      {"caf\xc3\xa9.txt", "CAF\xc3\xa9.TXT"},
      {"Mixed.Txt", "MIXED.TXT"},
      {"ab.cdef", "AB~1.CDE"},
      {"a=b", "A=B"},
      {" lead", "LEAD~1"},
      {"..x", "..X"},
      {"abc.de.fg", "ABC~2.FG"},
      {"lower", "LOWER"},
      {"name.", "NAME"},
      {"trail ", "TRAIL~1"},
      {"a;b", "A;B"},
      {"abcdefghi.txt", "ABCDEF~1.TXT"},
      {".hid", ".HID"},
      {"ab cd.e f", "ABCD~2.EF"},  // counted with AB~1.CDE: the first 2 characters compare
      {"UPPER", "UPPER"},
      {"semi;colon.txt", "SEMI;C~1.TXT"},
      {"a.b c", "A~1.BC"},
      {"x.y.z.w", "X~1.W"},
      {"a[1].txt", "A[1].TXT"},
      {"abcdefgh.txt", "ABCDEFGH.TXT"}}},
    {"N past 9 takes a character of the base",
     {{"UserData2011", "USERDA~1"},
      {"UserData2008", "USERDA~2"},
      {"UserData2003", "USERDA~3"},
      {"UserData2000", "USERDA~4"},
      {"UserData2009", "USERDA~5"},
      {"UserData2004", "USERDA~6"},
      {"UserData2005", "USERDA~7"},
      {"UserData2007", "USERDA~8"},
      {"UserData2002", "USERDA~9"},
      {"UserData2006", "USERD~10"},
      {"UserData2010", "USERD~11"},
      {"UserData2001", "USERD~12"}}},
    {"a real ~ name that no alias takes; a trailing dot after the alias",
     {{"readme.txt", "README.TXT"},
      {"README.TXT", "README~1.TXT"},
      {"ab.cdef", "AB~1.CDE"},
      {"a b", "AB~2"},
      {"abcdefghij.", "ABCDEF~1"},
      {"ab cd.e f", "ABCD~3.EF"},
      {"ab~1", "AB~1"},
      {"x.y.z.w", "X~1.W"}}},
    // The same four entries listed in the two orders of two host file systems.
    {"host order one",
     {{"abc.de.fg", "ABC~1.FG"},
      {"abc.defg.h", "ABC~2.H"},
      {"UserData2025", "USERDA~1"},
      {"UserData2024", "USERDA~2"}}},
    {"host order two",
     {{"abc.defg.h", "ABC~1.H"},
      {"abc.de.fg", "ABC~2.FG"},
      {"UserData2024", "USERDA~1"},
      {"UserData2025", "USERDA~2"}}},
};

TEST(EmulatorShortNamesTest, NamesEntriesAsTheEmulatorShowedThem) {
  for (const auto& [label, listing] : kRecorded) {
    std::vector<std::string> names;
    std::vector<std::string> shown;
    for (const auto& [name, dos] : listing) {
      names.push_back(name);
      shown.push_back(dos);
    }
    EXPECT_EQ(EmulatorShortNames(names), shown) << label;
  }
}

TEST(EmulatorShortNamesTest, EmptyAndAllDotNames) {
  EXPECT_TRUE(EmulatorShortNames({}).empty());
  // Nothing is left of the base once the dots and blanks are gone (the emulator shows ~1).
  EXPECT_EQ(EmulatorShortNames({". . . . ."}), std::vector<std::string>{"~1"});
}

}  // namespace
}  // namespace zonefix::dos
