#include "dos/drive_map.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_machine.h"
#include "support/fake_environment.h"
#include "support/fake_host_file_system.h"
#include "support/temp_dir.h"

namespace zonefix::dos {
namespace {

using testing::FakeEnvironment;
using testing::FakeHostFileSystem;
using testing::TempDir;

// A host where /link is a link to /srv and /srv/bbs/wc a link to "."; names with no link in
// them have no resolved form here, so that the lexical one is taken.
std::optional<std::string> ThroughLinks(const std::string& path) {
  if (path.starts_with("/link/")) return "/srv/" + path.substr(6);
  if (path == "/srv/bbs/wc") return "/srv/bbs";
  return std::nullopt;
}

TEST(DriveMapTest, TheDeepestRootHoldingTheWorkingDirectoryIsTheDefaultDrive) {
  using Components = std::vector<std::string>;
  struct Case {
    std::vector<std::pair<char, std::string>> drives;  // ZONEFIX_DRIVE_x values
    std::string working;
    int current;           // 0 = A
    Components directory;  // its current directory
    bool holds_working = true;
  };
  const Case cases[] = {
      {{}, "/srv/bbs/WC30", kDriveC, {"srv", "bbs", "WC30"}},  // C is the host root
      {{{'D', "/srv/bbs"}}, "/srv/bbs/WC30", 3, {"WC30"}},
      {{{'C', "/srv"}, {'E', "/srv/bbs/"}}, "/srv/bbs", 4, {}},
      {{{'C', "/srv"}, {'D', "/srv/bb"}}, "/srv/bbs", kDriveC, {"bbs"}},  // whole names only
      {{{'C', "/srv"}}, "/home/op", kDriveC, {}, false},  // outside every drive: C's root
      {{{'C', "/srv"}, {'D', "/x"}}, "/home/op", kDriveC, {}, false},
      {{}, "", kDriveC, {}, false},                       // no working directory
      {{{'A', "/"}, {'C', "/"}}, "/x", 0, {"x"}},         // equal roots: the first letter
      {{{'D', ".."}}, "/home/op/bbs/WC30", 3, {"WC30"}},  // relative to the working dir
      // Roots through links are compared in their resolved form.
      {{{'C', "/link/bbs"}}, "/srv/bbs/WC30", kDriveC, {"WC30"}},
      {{{'C', "/srv"}, {'D', "/link/bbs"}}, "/srv/bbs", 3, {}},
      {{{'C', "/srv"}, {'D', "wc"}}, "/srv/bbs", 3, {}},  // wc -> . in the working dir
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working);
    FakeEnvironment env;
    for (const auto& [letter, root] : c.drives)
      env.Set(std::string("ZONEFIX_DRIVE_") + letter, root);
    const Drives drives = MapDrives(env, c.working, ThroughLinks);
    EXPECT_EQ(drives.current, c.current);
    EXPECT_EQ(drives.drive[drives.current].directory, c.directory);
    EXPECT_EQ(drives.holds_working, c.holds_working);
  }
}

TEST(DriveMapTest, RootsAreCleanAndUnsetLettersUnmapped) {
  FakeEnvironment env;
  env.Set("ZONEFIX_DRIVE_D", "/srv//bbs/./x/../");
  env.Set("ZONEFIX_DRIVE_E", "");
  const Drives drives = MapDrives(env, "/home", ThroughLinks);
  EXPECT_EQ(drives.drive[3].root, "/srv/bbs");
  EXPECT_EQ(drives.drive[kDriveC].root, "/");
  EXPECT_FALSE(drives.drive[4].mapped());
  EXPECT_FALSE(drives.drive[0].mapped());
  EXPECT_EQ(HostPathBelow("/", {"a", "b"}), "/a/b");
  EXPECT_EQ(HostPathBelow("/srv", {}), "/srv");
}

std::optional<std::string> NoLinks(const std::string&) {
  return std::nullopt;
}

// A Windows host: its working directory names a volume; C: is C:\ unless mapped, roots are
// Windows folders (also "/" separated, a share, or "\dir" on the working volume) and their
// names match the working directory's without case.
TEST(DriveMapTest, WindowsPathsMapDrivesByTheirVolume) {
  using Components = std::vector<std::string>;
  struct Case {
    std::vector<std::pair<char, std::string>> drives;  // ZONEFIX_DRIVE_x values
    std::string working;
    int current;           // 0 = A
    std::string root;      // the current drive's root
    Components directory;  // its current directory
    bool holds_working = true;
  };
  const Case cases[] = {
      {{}, "C:\\bbs\\WC30", kDriveC, "C:\\", {"bbs", "WC30"}},
      {{}, "D:\\dosbox\\c\\WC30", kDriveC, "C:\\", {}, false},  // C: is C:\ only
      {{{'C', "D:\\dosbox\\c"}}, "D:\\dosbox\\c\\WC30", kDriveC, "D:\\dosbox\\c", {"WC30"}},
      {{{'C', "d:/DOSBOX/C/"}}, "D:\\dosbox\\c\\WC30", kDriveC, "d:\\DOSBOX\\C", {"WC30"}},
      {{{'C', "D:\\dosbox\\cc"}}, "D:\\dosbox\\c\\WC30", kDriveC, "D:\\dosbox\\cc", {}, false},
      {{{'E', "\\\\host\\share\\bbs"}},
       "\\\\host\\share\\bbs\\WC30",
       4,
       "\\\\host\\share\\bbs",
       {"WC30"}},
      {{{'D', "\\boards"}}, "E:\\boards\\b", 3, "E:\\boards", {"b"}},        // the working volume
      {{{'D', ".."}}, "E:\\boards\\b\\WC30", 3, "E:\\boards\\b", {"WC30"}},  // relative
      {{{'D', "E:\\..\\x\\..\\boards"}}, "E:\\boards\\b", 3, "E:\\boards", {"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working);
    FakeEnvironment env;
    for (const auto& [letter, root] : c.drives)
      env.Set(std::string("ZONEFIX_DRIVE_") + letter, root);
    const Drives drives = MapDrives(env, c.working, NoLinks);
    EXPECT_EQ(drives.current, c.current);
    EXPECT_EQ(drives.drive[drives.current].root, c.root);
    EXPECT_EQ(drives.drive[drives.current].directory, c.directory);
    EXPECT_EQ(drives.holds_working, c.holds_working);
  }
  EXPECT_EQ(HostPathBelow("C:\\", {"a", "b"}), "C:\\a\\b");
  EXPECT_EQ(HostPathBelow("", {"C:"}), "C:\\");
  // A POSIX path that starts with "//" is no share.
  EXPECT_EQ(HostComponents("//srv/bbs"), (Components{"srv", "bbs"}));
}

TEST(DriveMapTest, ConfigRootsFillInForUnsetVariables) {
  FakeEnvironment env;
  env.Set("ZONEFIX_DRIVE_D", "/from/env");
  env.Set("ZONEFIX_DRIVE_E", "");  // empty counts as unset
  env.Set("PATH", "C:\\WC30");
  ConfiguredDrives configured;
  configured.roots[kDriveC] = "/conf/c";
  configured.roots[3] = "/conf/d";
  configured.roots[4] = "/conf/e";
  for (int letter : {kDriveC, 3, 4})
    configured.origins[letter] = "b.conf:" + std::to_string(letter);
  const EnvironmentWithDrives both(env, configured);
  const Drives drives = MapDrives(both, "/conf/c/WC30", ThroughLinks);
  EXPECT_EQ(drives.drive[kDriveC].root, "/conf/c");  // in place of the host root
  EXPECT_EQ(drives.drive[3].root, "/from/env");      // the variable wins
  EXPECT_EQ(drives.drive[4].root, "/conf/e");
  EXPECT_FALSE(drives.drive[5].mapped());
  EXPECT_EQ(drives.current, kDriveC);
  EXPECT_EQ(drives.drive[kDriveC].directory, std::vector<std::string>{"WC30"});
  EXPECT_EQ(both.Get("PATH"), "C:\\WC30");
  EXPECT_EQ(both.Get("ZONEFIX_DRIVE_"), std::nullopt);
  EXPECT_EQ(both.Get("ZONEFIX_DRIVE_CC"), std::nullopt);
  EXPECT_EQ(both.Origin(kDriveC), "b.conf:2");
  EXPECT_EQ(both.Origin(3), "ZONEFIX_DRIVE_D");
  EXPECT_EQ(both.Origin(4), "b.conf:4");
  EXPECT_EQ(both.Origin(5), "");
}

#ifndef _WIN32  // on the real disk of a POSIX host
TEST(DriveMapTest, TheMachineFindsTheWorkingDirectoryBelowALinkedRoot) {
  TempDir temp;
  temp.WriteFile("boards/b/WC30/RODEDEZU.DAT", "b");
  temp.MakeDirectory("elsewhere");
  std::filesystem::create_directory_symlink(temp.Path("boards/b"), temp.Path("b"));
  struct Case {
    std::string working;
    bool on_drive;
    std::vector<std::string> directory;  // drive C's current directory
  };
  const Case cases[] = {
      {"boards/b/WC30", true, {"WC30"}},
      {"elsewhere", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working);
    FakeEnvironment env;
    env.Set("ZONEFIX_DRIVE_C", temp.Path("b"));
    FakeHostFileSystem fs;
    fs.SetWorkingDirectory(temp.Path(c.working));
    std::array<uint8_t, 64> memory{};
    const DosMachine machine(fs, env, memory);
    EXPECT_EQ(machine.WorkingDirectoryOnDrive(), c.on_drive);
    EXPECT_EQ(machine.host_working_directory(), temp.Path(c.working));
    EXPECT_EQ(machine.drives().current, kDriveC);
    EXPECT_EQ(machine.drives().drive[kDriveC].directory, c.directory);
  }
}
// A board reached through a link below drive C's directory, as the shell's PWD names it.
TEST(DriveMapTest, TheLogicalWorkingDirectoryFindsABoardReachedThroughALink) {
  TempDir temp;
  temp.WriteFile("WC30real/DATA/ALLUSERS.DAT", "users");
  temp.MakeDirectory("c");
  std::filesystem::create_directory_symlink("../WC30real", temp.Path("c/WC30"));
  std::filesystem::create_directory_symlink(temp.path(), temp.Path("link"));
  struct Case {
    const char* label;
    std::string drive_c;
    std::optional<std::string> pwd;
    bool on_drive;
  };
  const Case cases[] = {
      {"PWD through the link", temp.Path("c"), temp.Path("c/WC30"), true},
      {"PWD and drive C both through a linked parent", temp.Path("link/c"),
       temp.Path("link/c/WC30"), true},
      {"PWD with a doubled separator", temp.Path("c"), temp.Path("c//WC30/"), true},
      {"no PWD", temp.Path("c"), std::nullopt, false},
      {"PWD relative", temp.Path("c"), "c/WC30", false},
      {"PWD with ..", temp.Path("c"), temp.Path("c/WC30/../WC30"), false},
      {"PWD another directory", temp.Path("c"), temp.Path("c"), false},
      {"PWD missing", temp.Path("c"), temp.Path("c/nothing"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeEnvironment env;
    env.Set("ZONEFIX_DRIVE_C", c.drive_c);
    if (c.pwd) env.Set("PWD", *c.pwd);
    FakeHostFileSystem fs;
    fs.SetWorkingDirectory(temp.Path("WC30real"));
    std::array<uint8_t, 64> memory{};
    DosMachine machine(fs, env, memory);
    EXPECT_EQ(machine.WorkingDirectoryOnDrive(), c.on_drive);
    EXPECT_EQ(machine.logical_working_directory(), c.on_drive ? *c.pwd : "");
    if (!c.on_drive) continue;
    EXPECT_EQ(machine.drives().current, kDriveC);
    EXPECT_EQ(machine.drives().drive[kDriveC].directory, std::vector<std::string>{"WC30"});
    EXPECT_EQ(machine.HostPath("DATA\\ALLUSERS.DAT"), temp.Path("c/WC30/DATA/ALLUSERS.DAT"));
    // ".." goes up the way the board was reached, and no further than the drive's root.
    EXPECT_EQ(machine.HostPath("..\\..\\WC30\\DATA"), temp.Path("c/WC30/DATA"));
  }
}

// The refusal names each mapped drive, where its mapping came from, and a root that is gone.
TEST(DriveMapTest, TheOffDrivesMessageSaysWhereEachDriveCameFrom) {
  TempDir temp;
  temp.MakeDirectory("conf/c");
  temp.MakeDirectory("elsewhere");
  FakeEnvironment env;
  env.Set("ZONEFIX_DRIVE_D", temp.Path("gone"));
  ConfiguredDrives configured;
  configured.roots[kDriveC] = temp.Path("conf/c");
  configured.origins[kDriveC] = "board.conf:7";
  configured.roots[4] = temp.Path("conf/e");  // a mount line whose directory went since
  configured.origins[4] = "board.conf:8";
  const EnvironmentWithDrives both(env, configured);
  FakeHostFileSystem fs;
  fs.SetWorkingDirectory(temp.Path("elsewhere"));
  std::array<uint8_t, 64> memory{};
  DosMachine machine(fs, both, memory);
  ASSERT_FALSE(machine.WorkingDirectoryOnDrive());
  EXPECT_EQ(OffDrivesMessage(machine, both),
            (std::vector<std::string>{
                "the working directory " + temp.Path("elsewhere") +
                    " is not on any mapped drive; run zonefix from the board's directory below "
                    "ZONEFIX_DRIVE_C (or another ZONEFIX_DRIVE_ letter), or name that directory "
                    "with --board-dir",
                "drive C: is " + temp.Path("conf/c") + ", from board.conf:7",
                "drive D: is " + temp.Path("gone") +
                    ", from ZONEFIX_DRIVE_D; that directory does not exist",
                "drive E: is " + temp.Path("conf/e") +
                    ", from board.conf:8; that directory does not exist"}));

  // Drive C left unset is the host root.
  FakeEnvironment bare;
  const EnvironmentWithDrives none(bare, {});
  FakeHostFileSystem other;
  other.SetWorkingDirectory("");
  DosMachine unread(other, none, memory);
  EXPECT_EQ(OffDrivesMessage(unread, none),
            (std::vector<std::string>{
                "the working directory (unreadable) is not on any mapped drive; run zonefix "
                "from the board's directory below ZONEFIX_DRIVE_C (or another ZONEFIX_DRIVE_ "
                "letter), or name that directory with --board-dir",
                "drive C: is /, the host root, since ZONEFIX_DRIVE_C is unset"}));

  // On Windows: folders, and drive C the Windows drive C:\ (not there in this memory host).
  FakeHostFileSystem windows;
  windows.SetWorkingDirectory("D:\\boards\\WC30");
  DosMachine on_d(windows, none, memory);
  EXPECT_EQ(OffDrivesMessage(on_d, none),
            (std::vector<std::string>{
                "the working directory D:\\boards\\WC30 is not on any mapped drive; run zonefix "
                "from the board's folder below ZONEFIX_DRIVE_C (or another ZONEFIX_DRIVE_ letter), "
                "or name that folder with --board-dir",
                "drive C: is C:\\, the Windows drive, since ZONEFIX_DRIVE_C is unset; that folder "
                "does not exist"}));
}
#endif  // _WIN32

}  // namespace
}  // namespace zonefix::dos
