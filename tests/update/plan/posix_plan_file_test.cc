/*
 * Writes plan files into a TempDir and reads them with ReadPlanFile through a FakeHostFileSystem,
 * which counts the host calls and can make a read fail. One test expects the parsed plan and a
 * file left as it was; the other expects no plan and an error that names the path. Both check that
 * what was opened is closed.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/fake_host_file_system.h"
#include "support/temp_dir.h"
#include "update/plan/plan_file.h"

namespace zonefix {
namespace {

using testing::FakeHostFileSystem;
using testing::HostCall;
using testing::TempDir;

constexpr char kSmallPlan[] = "old 555\nnew 556\nexchanges 201 202\nexchanges 310-313\n";

// The plan of kSmallPlan, written out apart from the reader.
SplitPlan SmallPlan() {
  SplitPlan plan{"555", "556", {}};
  for (const int e : {201, 202, 310, 311, 312, 313}) plan.moved.set(e);
  return plan;
}

TEST(ReadPlanFileTest, ReadsTheWholeFileAndClosesIt) {
  TempDir dir;
  // A comment longer than one read of the reader puts the codes past its first chunk.
  const std::string long_comment = "# " + std::string(40000, 'x') + "\n";
  const std::string texts[] = {kSmallPlan, long_comment + kSmallPlan};
  for (const std::string& text : texts) {
    dir.WriteFile("split.plan", text);
    // A new file system for each text starts the call counts at zero, so the one open and one
    // close belong to this read.
    FakeHostFileSystem fs;
    const PlanOrError read = ReadPlanFile(fs, dir.Path("split.plan"));
    ASSERT_TRUE(read.plan) << read.error;
    EXPECT_EQ(*read.plan, SmallPlan());
    EXPECT_EQ(fs.Count(HostCall::kOpen), 1);
    EXPECT_EQ(fs.Count(HostCall::kClose), 1);
    EXPECT_EQ(fs.Count(HostCall::kWrite) + fs.Count(HostCall::kCreate), 0);
    EXPECT_EQ(dir.ReadFile("split.plan"), text);
  }
}

TEST(ReadPlanFileTest, RefusalsNameThePathAsGiven) {
  TempDir dir;
  // The 2O2 on the third line has a letter O in the middle, hence the expected :3: after the path.
  dir.WriteFile("bad.plan", "old 555\nnew 556\nexchanges 201 2O2\n");
  dir.WriteFile("good.plan", kSmallPlan);
  // One byte over the limit and nothing but line breaks, so the size is what gets it refused.
  dir.WriteFile("huge.plan", std::string(kPlanFileLimit + 1, '\n'));
  dir.MakeDirectory("folder");
  struct Case {
    std::string name;
    platform::HostError read_error;  // injected into the first read; kNone for none
    std::string message;
  };
  const Case cases[] = {
      {"bad.plan", platform::HostError::kNone, ":3: "},
      {"missing.plan", platform::HostError::kNone, "': No such file or directory"},
      {"folder", platform::HostError::kNone, "': Is a directory"},
      {"good.plan", platform::HostError::kDeviceFault, "': Input/output error"},
      {"huge.plan", platform::HostError::kNone, "': larger than 1 MiB, which no plan is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHostFileSystem fs;
    if (c.read_error != platform::HostError::kNone) fs.FailCall(HostCall::kRead, c.read_error);
    const std::string path = dir.Path(c.name);
    const PlanOrError read = ReadPlanFile(fs, path);
    EXPECT_FALSE(read.plan);
    // A message starting with a colon points at a line of the file and follows the bare path; the
    // others are about reading the file and quote the path.
    const std::string lead = c.message.starts_with(":")
                                 ? path + c.message
                                 : "cannot read plan file '" + path + c.message;
    EXPECT_TRUE(read.error.starts_with(lead)) << read.error;
    int opened = 0;  // every descriptor the reader got is closed again
    for (const testing::HostCallRecord& call : fs.calls()) {
      // A failed open gives no descriptor to close: for missing.plan none is counted, and no close
      // is expected.
      if (call.call == HostCall::kOpen && call.error == platform::HostError::kNone) ++opened;
    }
    EXPECT_EQ(opened, fs.Count(HostCall::kClose));
  }
}

}  // namespace
}  // namespace zonefix
