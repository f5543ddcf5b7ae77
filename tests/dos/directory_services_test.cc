/*
 * Runs DosDirectory, and DosVersion at the end, on a machine whose drive C is the fixture's
 * scratch directory. Directory loads the arguments into the state, makes the call and leaves the
 * results there for the test to check. Code 1 reads the current directory, 2 changes it, 3 makes a
 * directory and 4 removes one.
 */
#include <gtest/gtest.h>

#include "dos/dos_machine.h"
#include "dos/services.h"
#include "support/dos_fixture.h"
#include "tests/dos/service_calls.h"

namespace zonefix::dos {
namespace {

using testing::CallOpen;
using testing::DosFixture;

class DirectoryServicesTest : public ::testing::Test {
 protected:
  // DosDirectory with `code`, drive variable `drive` and `text` (a name gets its byte 0).
  void Directory(int16_t code, int16_t drive, const Text& text) {
    s.ServiceFunction = code;
    s.CurrentDrive = drive;
    s.DirectoryText = text;
    // Preset to a value other than 0, so a call that never writes its result cannot pass for a
    // success.
    s.ServiceError = -1;
    DosDirectory(f.machine(), s.ServiceFunction, s.CurrentDrive, s.DirectoryText, s.ServiceError);
  }

  DosFixture f;
  ProgramState& s = f.state();
};

TEST_F(DirectoryServicesTest, CurrentDirectoryInDosForm) {
  f.temp.MakeDirectory("WC30/DATA");
  struct Case {
    const char* working;  // below drive C's root
    Text text;            // what DirectoryText begins with afterwards
  };
  // The root comes back as an empty name with its byte 0, without a backslash.
  const Case cases[] = {{"WC30/DATA", WithNul("WC30\\DATA")}, {"", WithNul("")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working);
    f.Boot(c.working);
    Directory(1, 0, Blanks(67));
    EXPECT_EQ(s.ServiceError, 0);
    EXPECT_EQ(s.CurrentDrive, 3);
    // The answer overwrites the start of the text and keeps its length: "WC30\DATA" and its byte 0
    // take 10 characters, which leaves 57 of the 67 blanks.
    EXPECT_EQ(s.DirectoryText, c.text + Blanks(67 - c.text.size()));
  }
}

TEST_F(DirectoryServicesTest, TheDriveVariableGetsTheDefaultDriveOnEveryPath) {
  f.temp.MakeDirectory("A");
  f.env.Set("ZONEFIX_DRIVE_A", f.temp.Path("A"));
  f.Boot();
  struct Case {
    int16_t code;
    int16_t drive;
    Text text;
    int16_t error;
    int16_t drive_after;
  };
  // All rows share one machine, so their order counts. The last one makes A the default drive, and
  // a row after it would get 1 where these expect 3.
  const Case cases[] = {
      {1, 0, "", 0, 3},                                       // nothing read
      {1, 0x0500, Blanks(67), 0, 0x0503},                     // high byte kept
      {1, 2, Blanks(67), ServiceErrorFor(kInvalidDrive), 3},  // B is not mapped
      {4, 0, WithNul("NOPE"), ServiceErrorFor(kPathNotFound), 3},
      {9, 0, WithNul("X"), ServiceErrorFor(kInvalidFunction), 3},
      {2, 26, "", ServiceErrorFor(kInvalidDrive), 3},  // Z is not mapped
      {2, 1, "", 0, 1},                                // selects A only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Directory(c.code, c.drive, c.text);
    EXPECT_EQ(s.ServiceError, c.error);
    EXPECT_EQ(s.CurrentDrive, c.drive_after);
  }
}

TEST_F(DirectoryServicesTest, ChangingDirectoryMovesWhereRelativeNamesStart) {
  f.temp.WriteFile("WC30/DATA/ALLUSERS.DAT", "x");
  // Small letters find the directory, and the next call reports it in capitals.
  Directory(2, 0, WithNul("wc30\\data"));
  EXPECT_EQ(s.ServiceError, 0);
  Directory(1, 0, Blanks(67));
  EXPECT_EQ(s.DirectoryText.substr(0, 10), WithNul("WC30\\DATA"));
  // The file lies in WC30\DATA and is named without a path, so it opens only if the change of
  // directory took effect.
  CallOpen(f.machine(), s, 0, "ALLUSERS.DAT", 0);
  EXPECT_EQ(s.ServiceError, 0);
  Directory(2, 0, WithNul("C:\\WC30\\DATA\\ALLUSERS.DAT"));  // a file is no directory
  EXPECT_EQ(s.ServiceError, ServiceErrorFor(kPathNotFound));
}

TEST_F(DirectoryServicesTest, MakeAndRemoveDirectories) {
  f.temp.WriteFile("FULL/A.DAT", "x");
  f.temp.MakeDirectory("HERE");
  f.Boot("HERE");
  struct Case {
    int16_t code;
    const char* name;
    int16_t error;
  };
  // The rows build on each other: the first makes NEWDIR, the second finds it there, the fourth
  // removes it and the fifth finds it gone.
  const Case cases[] = {
      {3, "\\NEWDIR", 0},
      {3, "\\newdir", ServiceErrorFor(kAccessDenied)},  // already there, in any case
      {3, "\\NOPE\\NEWDIR", ServiceErrorFor(kPathNotFound)},
      {4, "\\NewDir", 0},
      {4, "\\NEWDIR", ServiceErrorFor(kPathNotFound)},
      {4, "\\FULL", ServiceErrorFor(kAccessDenied)},
      {4, "C:\\HERE", ServiceErrorFor(kRemoveCurrentDirectory)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Directory(c.code, 0, WithNul(c.name));
    EXPECT_EQ(s.ServiceError, c.error);
  }
  // Looks at the disk itself, since a right error code alone would not show that the refused
  // removals left FULL and HERE in place.
  EXPECT_FALSE(f.temp.Exists("NEWDIR"));
  EXPECT_TRUE(f.temp.Exists("FULL/A.DAT"));
  EXPECT_TRUE(f.temp.Exists("HERE"));
}

TEST(DosVersionTest, ReportsDosSixPointTwentyTwo) {
  DosFixture f;
  int16_t version = 0;
  DosVersion(f.machine(), version);
  // Major times 100 plus minor: 6 x 100 + 22.
  EXPECT_EQ(version, 622);
}

}  // namespace
}  // namespace zonefix::dos
