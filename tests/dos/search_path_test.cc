#include "dos/search_path.h"

#include <gtest/gtest.h>

#include "dos/dos_machine.h"
#include "dos/services.h"
#include "support/dos_fixture.h"

namespace zonefix::dos {
namespace {

using testing::DosFixture;
using testing::HostCall;

TEST(PathEntriesTest, SplitsAtSemicolonsAndAtColonsThatAreNoDriveColon) {
  using Entries = std::vector<std::string>;
  struct Case {
    const char* value;
    Entries entries;
  };
  const Case cases[] = {
      {"C:\\DOS;C:\\WC30", {"C:\\DOS", "C:\\WC30"}},
      {"/usr/bin:/srv/bbs", {"/usr/bin", "/srv/bbs"}},
      {"C:\\DOS:D:\\WC30\\", {"C:\\DOS", "D:\\WC30\\"}},
      {";C:\\WC30", {"C:\\WC30"}},
      {"C:\\DOS;;C:\\WC30", {"C:\\DOS", "C:\\WC30"}},
      {"/bin::/srv:", {"/bin", "/srv"}},
      {"ab:cd", {"ab", "cd"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PathEntries(c.value), c.entries) << c.value;
}

class SearchPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // DOS exists but holds nothing, so an entry naming it is a miss that the search must step over
    // to reach WC30.
    f.temp.MakeDirectory("DOS");
    f.temp.WriteFile("WC30/RODEDEZU.DAT", "board");
  }

  // DosSearchPath for `name` (byte 0 appended) into `result`; the error.
  int16_t Search(const std::string& name, Text& result) {
    int16_t attribute = 0;
    // Starts at a value other than 0, so that a 0 seen by a test was written by the call.
    int16_t error = -1;
    DosSearchPath(f.machine(), WithNul(name), attribute, result, error);
    return error;
  }

  DosFixture f;
};

TEST_F(SearchPathTest, TheNameByItselfComesFirst) {
  f.temp.WriteFile("RODEDEZU.DAT", "here");
  f.env.Set("PATH", "C:\\WC30");
  Text result = Blanks(67);
  EXPECT_EQ(Search("RODEDEZU.DAT", result), 0);
  // WC30 on PATH holds the name too, yet the result is an empty directory: byte 0 alone, with the
  // other 66 blanks kept.
  EXPECT_EQ(result, WithNul("") + Blanks(66));
}

TEST_F(SearchPathTest, FindsTheFirstEntryHoldingTheName) {
  f.temp.WriteFile("bbs/rodedezu.dat", "lower case on the host");
  f.temp.WriteFile("My Boards/Board One.dir/RODEDEZU.DAT", "long host names");
  struct Case {
    std::string path;
    const char* found;
  };
  const Case cases[] = {
      {"C:\\DOS;C:\\WC30", "C:\\WC30"},
      {"C:\\DOS;C:\\WC30\\", "C:\\WC30\\"},
      {";C:\\WC30", "C:\\WC30"},
      {"C:\\DOS;;C:\\WC30", "C:\\WC30"},
      {"/DOS:/WC30", "/WC30"},
      {"/DOS:C:\\MISSING:c:/Bbs;C:\\WC30", "c:/Bbs"},
      {"C:\\DOS;C:\\MYBOAR~1\\BOARDO~1.DIR", "C:\\MYBOAR~1\\BOARDO~1.DIR"},  // aliases
      {"C:\\DOS;C:\\" + std::string(90, 'L') + ";\\WC30", "\\WC30"},         // too long: a miss
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    f.env.Set("PATH", c.path);
    Text result = Blanks(67);
    EXPECT_EQ(Search("RODEDEZU.DAT", result), 0);
    const Text expected = WithNul(c.found);
    EXPECT_EQ(result, expected + Blanks(67 - expected.size()));
  }
}

TEST_F(SearchPathTest, MissesLeaveTheResultUntouched) {
  f.temp.MakeDirectory(std::string(90, 'L'));
  f.temp.WriteFile(std::string(90, 'L') + "/RODEDEZU.DAT", "x");
  struct Case {
    const char* variable;  // the variable set, besides none
    std::string value;
    const char* name;
    std::size_t result_size;
  };
  const Case cases[] = {
      {"", "", "RODEDEZU.DAT", 67},                 // no PATH at all
      {"PATH", "", "RODEDEZU.DAT", 67},             // an empty one
      {"PATH", "C:\\DOS", "RODEDEZU.DAT", 67},      // not in any entry
      {"LIBPATH", "C:\\WC30", "RODEDEZU.DAT", 67},  // only PATH itself is read
      {"PATH", "C:\\WC30", "NAME.TOO.LONG.X", 67},  // 16 characters with the byte 0
      {"PATH", "C:\\WC30", "RODEDEZU.DAT", 5},      // "C:\WC30" and byte 0 do not fit
      {"PATH", "C:\\" + std::string(90, 'L'), "RODEDEZU.DAT", 67},  // too long: a miss
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable + ("=" + c.value));
    f.env.Unset("PATH");
    f.env.Unset("LIBPATH");
    if (*c.variable != '\0') f.env.Set(c.variable, c.value);
    Text result = Blanks(c.result_size);
    EXPECT_EQ(Search(c.name, result), kNotFoundAlongPath);
    EXPECT_EQ(result, Blanks(c.result_size));
  }
  Text result = Blanks(67);
  int16_t attribute = 0;
  int16_t error = -1;
  DosSearchPath(f.machine(), "", attribute, result, error);
  EXPECT_EQ(error, kNotFoundAlongPath);
}

TEST_F(SearchPathTest, AFaultInOneSearchFailsEveryLaterSearchOfTheCall) {
  f.env.Set("PATH", "C:\\DOS;C:\\WC30");
  // The search of the name by itself lists the working directory and meets the fault.
  f.fs.FaultCall(HostCall::kList, platform::kDeviceNotReady);
  Text result = Blanks(67);
  // C:\WC30 does hold the file, but the fault met in the first search still counts when that entry
  // is tried.
  EXPECT_EQ(Search("RODEDEZU.DAT", result), kNotFoundAlongPath);
  EXPECT_EQ(result, Blanks(67));
  // The next call starts afresh.
  EXPECT_EQ(Search("RODEDEZU.DAT", result), 0);
  EXPECT_EQ(result.substr(0, 8), WithNul("C:\\WC30"));
}

}  // namespace
}  // namespace zonefix::dos
