#include "dos/name_resolver.h"

#include <gtest/gtest.h>

#include "dos/dos_machine.h"
#include "support/dos_fixture.h"

namespace zonefix::dos {
namespace {

using testing::DosFixture;

class NameResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.temp.WriteFile("WC30/DATA/AllUsers.dat", "x");
    f.temp.WriteFile("Same.txt", "mixed");
    f.temp.WriteFile("SAME.TXT", "upper");
    f.temp.WriteFile("ROOT.TXT", "root");
    f.temp.WriteFile("WC30/UserData2024/ALLUSERS.DAT", "x");
    f.temp.WriteFile("WC30/a b", "blank");  // shown as AB~1, as is the next one's own name
    f.temp.WriteFile("WC30/ab~1", "tilde");
    f.temp.MakeDirectory("D");
    f.env.Set("ZONEFIX_DRIVE_D", f.temp.Path("D"));
    f.Boot("WC30");
  }

  // The resolution of `name`: the host path below the scratch directory, "(new)" appended
  // when the last part is not there, or "error N".
  std::string Resolve(const std::string& name) {
    ResolvedName resolved;
    const uint8_t error = ResolveName(f.fs, f.machine().drives(), name, resolved);
    if (error != 0) return "error " + std::to_string(error);
    std::string path = HostPathOf(f.machine().drives(), resolved);
    path.erase(0, f.temp.path().size());
    if (resolved.ambiguous) return path + " (ambiguous)";
    return resolved.exists ? path : path + " (new)";
  }

  DosFixture f;
};

TEST_F(NameResolverTest, NamesBecomeHostPaths) {
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\WC30\\DATA\\ALLUSERS.DAT", "/WC30/DATA/AllUsers.dat"},
      {"c:/wc30//data\\\\allusers.dat", "/WC30/DATA/AllUsers.dat"},
      {"DATA\\ALLUSERS.DAT", "/WC30/DATA/AllUsers.dat"},  // from the working directory
      {"C:DATA\\ALLUSERS.DAT", "/WC30/DATA/AllUsers.dat"},
      {"\\WC30\\DATA\\..\\.\\DATA\\ALLUSERS.DAT", "/WC30/DATA/AllUsers.dat"},
      {"..\\..\\..\\ROOT.TXT", "/ROOT.TXT"},  // ".." stops at the drive's root
      {"C:\\..\\WC30", "/WC30"},
      {"D:\\..", "/D"},
      // Two host entries equal but for case: the name stands for neither, even spelt exactly.
      {"\\Same.txt", "/Same.txt (ambiguous)"},
      {"\\same.txt", "/same.txt (ambiguous)"},
      {"\\SAME.TXT\\X", "error 3"},
      {"DATA\\NEW.DAT", "/WC30/DATA/NEW.DAT (new)"},
      {"", "/WC30"},
      {"C:\\", ""},
      {"DATA\\NOPE\\X.DAT", "error 3"},
      {"DATA\\ALLUSERS.DAT\\X", "error 3"},
      {"DATA\\NOPE\\..\\ALLUSERS.DAT", "error 3"},
      {"Q:\\X", "error 15"},
      // The emulator's short names, beside the long names DOS could not type.
      {"C:\\WC30\\USERDA~1\\ALLUSERS.DAT", "/WC30/UserData2024/ALLUSERS.DAT"},
      {"userda~1\\allusers.dat", "/WC30/UserData2024/ALLUSERS.DAT"},
      {"C:\\WC30\\USERDATA2024\\ALLUSERS.DAT", "/WC30/UserData2024/ALLUSERS.DAT"},
      {"USERDA~2", "/WC30/USERDA~2 (new)"},
      {"USERDA~2\\ALLUSERS.DAT", "error 3"},
      {"AB~1~2", "/WC30/ab~1"},            // the alias of ab~1, listed after a b
      {"AB~1", "/WC30/AB~1 (ambiguous)"},  // the name of one entry, the alias of another
      {"AB~1\\X", "error 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.name), c.path) << c.name;
}

TEST(DosNameOfTest, EndsAtTheFirstByteZero) {
  EXPECT_EQ(DosNameOf(std::string("A.DAT\0junk", 10)), "A.DAT");
  EXPECT_EQ(DosNameOf("A.DAT"), "A.DAT");
  EXPECT_EQ(DosNameOf(std::string("\0", 1)), "");
}

}  // namespace
}  // namespace zonefix::dos
