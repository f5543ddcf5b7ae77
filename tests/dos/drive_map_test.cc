#include "dos/drive_map.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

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
    bool holdsWorking = true;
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
    EXPECT_EQ(drives.holdsWorking, c.holdsWorking);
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
    bool holdsWorking = true;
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
    EXPECT_EQ(drives.holdsWorking, c.holdsWorking);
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
  std::array<std::string, kDriveCount> roots;
  roots[kDriveC] = "/conf/c";
  roots[3] = "/conf/d";
  roots[4] = "/conf/e";
  const EnvironmentWithDrives both(env, roots);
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
}

#ifndef _WIN32  // on the real disk of a POSIX host
TEST(DriveMapTest, TheMachineFindsTheWorkingDirectoryBelowALinkedRoot) {
  TempDir temp;
  temp.WriteFile("boards/b/WC30/RODEDEZU.DAT", "b");
  temp.MakeDirectory("elsewhere");
  std::filesystem::create_directory_symlink(temp.Path("boards/b"), temp.Path("b"));
  struct Case {
    std::string working;
    bool onDrive;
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
    EXPECT_EQ(machine.WorkingDirectoryOnDrive(), c.onDrive);
    EXPECT_EQ(machine.host_working_directory(), temp.Path(c.working));
    EXPECT_EQ(machine.drives().current, kDriveC);
    EXPECT_EQ(machine.drives().drive[kDriveC].directory, c.directory);
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace zonefix::dos
