#include "dos/drive_map.h"

#include <gtest/gtest.h>

#include "support/fake_environment.h"

namespace zonefix::dos {
namespace {

using testing::FakeEnvironment;

TEST(DriveMapTest, TheDeepestRootHoldingTheWorkingDirectoryIsTheDefaultDrive) {
  using Components = std::vector<std::string>;
  struct Case {
    std::vector<std::pair<char, std::string>> drives;  // ZONEFIX_DRIVE_x values
    std::string working;
    int current;           // 0 = A
    Components directory;  // its current directory
  };
  const Case cases[] = {
      {{}, "/srv/bbs/WC30", kDriveC, {"srv", "bbs", "WC30"}},  // C is the host root
      {{{'D', "/srv/bbs"}}, "/srv/bbs/WC30", 3, {"WC30"}},
      {{{'C', "/srv"}, {'E', "/srv/bbs/"}}, "/srv/bbs", 4, {}},
      {{{'C', "/srv"}, {'D', "/srv/bb"}}, "/srv/bbs", kDriveC, {"bbs"}},  // whole names only
      {{{'C', "/srv"}}, "/home/op", kDriveC, {}},         // outside every drive: C's root
      {{{'A', "/"}, {'C', "/"}}, "/x", 0, {"x"}},         // equal roots: the first letter
      {{{'D', ".."}}, "/home/op/bbs/WC30", 3, {"WC30"}},  // relative to the working dir
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working);
    FakeEnvironment env;
    for (const auto& [letter, root] : c.drives)
      env.Set(std::string("ZONEFIX_DRIVE_") + letter, root);
    const Drives drives = MapDrives(env, c.working);
    EXPECT_EQ(drives.current, c.current);
    EXPECT_EQ(drives.drive[drives.current].directory, c.directory);
  }
}

TEST(DriveMapTest, RootsAreCleanAndUnsetLettersUnmapped) {
  FakeEnvironment env;
  env.Set("ZONEFIX_DRIVE_D", "/srv//bbs/./x/../");
  env.Set("ZONEFIX_DRIVE_E", "");
  const Drives drives = MapDrives(env, "/home");
  EXPECT_EQ(drives.drive[3].root, "/srv/bbs");
  EXPECT_EQ(drives.drive[kDriveC].root, "/");
  EXPECT_FALSE(drives.drive[4].mapped());
  EXPECT_FALSE(drives.drive[0].mapped());
  EXPECT_EQ(HostPathBelow("/", {"a", "b"}), "/a/b");
  EXPECT_EQ(HostPathBelow("/srv", {}), "/srv");
}

}  // namespace
}  // namespace zonefix::dos
