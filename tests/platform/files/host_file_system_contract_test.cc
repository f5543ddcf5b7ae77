// The in-memory host file system double answers as the POSIX file system does: the same
// calls on both give the same values and the same errors, so tests on the double hold on
// the real disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_host_file_system.h"
#include "support/temp_dir.h"

namespace zonefix::platform {
namespace {

using testing::FakeHostFileSystem;
using testing::ScratchFiles;
using testing::Storage;

// Runs each test once per storage. The calls under test go through `files`, while `scratch`
// prepares the tree and looks at the outcome from the side, so an answer that is right in value
// but wrong in effect is caught too.
class HostFileSystemContractTest : public ::testing::TestWithParam<Storage> {
 protected:
  // The members are built in the order of their declaration: `scratch` binds to either `*disk` or
  // `files`, so it has to stay the last of the three. In the memory mode `disk` is null and must
  // not be dereferenced.
  HostFileSystemContractTest()
      : files(GetParam()),
        disk(GetParam() == Storage::kDisk ? std::make_unique<testing::TempDir>() : nullptr),
        scratch(disk ? static_cast<ScratchFiles&>(*disk) : files.memory_scratch()) {}

  std::string Path(const std::string& relative) const { return scratch.Path(relative); }
  const uint8_t* Bytes(const char* text) const { return reinterpret_cast<const uint8_t*>(text); }

  FakeHostFileSystem files;
  std::unique_ptr<testing::TempDir> disk;
  ScratchFiles& scratch;
};

TEST_P(HostFileSystemContractTest, TransfersSizesAndCuts) {
  const HostResult created = files.CreateNew(Path("A.DAT"));
  ASSERT_TRUE(created.ok());
  const int fd = static_cast<int>(created.value);
  EXPECT_EQ(files.Write(fd, Bytes("header"), 6).value, 6);
  EXPECT_EQ(files.Write(fd, Bytes("+line"), 5).value, 5);  // after the first write
  // Lands inside the 11 bytes already there and turns "header+line" into "header+liXY", so the
  // size below stays 11.
  EXPECT_EQ(files.WriteAt(fd, Bytes("XY"), 2, 9).value, 2);
  EXPECT_EQ(files.Size(fd).value, 11);
  ASSERT_TRUE(files.Truncate(fd, 4).ok());
  EXPECT_TRUE(files.Close(fd).ok());
  EXPECT_EQ(scratch.ReadFile("A.DAT"), "head");

  const HostResult opened = files.Open(Path("A.DAT"), HostAccess::kReadWrite);
  ASSERT_TRUE(opened.ok());
  uint8_t buffer[8] = {};
  const int rw = static_cast<int>(opened.value);
  // The file is "head", 4 bytes long. Writing at 6 makes it 7 bytes with zeros at 4 and 5, so a
  // read of 8 from 2 finds only 5: "ad", two zeros and "Z".
  EXPECT_EQ(files.WriteAt(rw, Bytes("Z"), 1, 6).value, 1);  // a gap reads as zeros
  EXPECT_EQ(files.ReadAt(rw, buffer, 8, 2).value, 5);       // to the end of the file
  // Both strings are given their length, since the zeros within would otherwise end them after
  // "ad".
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), std::string("ad\0\0Z", 5));
  EXPECT_EQ(files.ReadAt(rw, buffer, 8, 100).value, 0);
  files.Close(rw);

  const HostResult reading = files.Open(Path("A.DAT"), HostAccess::kRead);
  ASSERT_TRUE(reading.ok());
  EXPECT_EQ(files.WriteAt(static_cast<int>(reading.value), Bytes("Q"), 1, 0).error,
            HostError::kBadHandle);
  files.Close(static_cast<int>(reading.value));
  // No file is opened between the two closes, so the number cannot have been given out again and
  // the second close must fail.
  EXPECT_EQ(files.Close(static_cast<int>(reading.value)).error, HostError::kBadHandle);
}

TEST_P(HostFileSystemContractTest, NamesAndTheirErrors) {
  scratch.WriteFile("D/F.DAT", "abc");
  scratch.MakeDirectory("D/SUB");
  HostFileInfo info;
  ASSERT_TRUE(files.Stat(Path("D/F.DAT"), info).ok());
  EXPECT_EQ(info.kind, HostFileKind::kRegular);
  EXPECT_EQ(info.size, 3);
  std::vector<HostDirEntry> entries;
  ASSERT_TRUE(files.ListDirectory(Path("D"), entries).ok());
  // Neither storage has to list in a fixed order; the indexes below hold only after sorting.
  std::sort(entries.begin(), entries.end(),
            [](const HostDirEntry& a, const HostDirEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "F.DAT");
  EXPECT_EQ(entries[1].kind, HostFileKind::kDirectory);
  std::string resolved;
  ASSERT_TRUE(files.RealPath(Path("D/SUB/../F.DAT"), resolved).ok());
  EXPECT_EQ(resolved, Path("D/F.DAT"));

  struct Case {
    const char* what;
    HostResult result;
    HostError error;
  };
  // The calls run while the table is filled, from top to bottom, before the loop compares
  // anything. They share the tree built above, and since each is refused, none changes what the
  // next one meets.
  const Case cases[] = {
      {"open missing", files.Open(Path("D/NONE"), HostAccess::kRead), HostError::kNotFound},
      {"open directory", files.Open(Path("D"), HostAccess::kRead), HostError::kIsDirectory},
      {"open below a file", files.Open(Path("D/F.DAT/X"), HostAccess::kRead),
       HostError::kNotDirectory},
      {"stat missing", files.Stat(Path("NONE/X"), info), HostError::kNotFound},
      {"create in missing", files.Create(Path("NONE/X"), false), HostError::kNotFound},
      {"create new taken", files.CreateNew(Path("D/F.DAT")), HostError::kExists},
      {"list a file", files.ListDirectory(Path("D/F.DAT"), entries), HostError::kNotDirectory},
      {"make taken", files.MakeDirectory(Path("D/SUB")), HostError::kExists},
      {"remove full", files.RemoveDirectory(Path("D")), HostError::kNotEmpty},
      {"remove missing", files.Remove(Path("D/NONE")), HostError::kNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result.error, c.error) << c.what;

  // From the inside out: "D" gave kNotEmpty in the table and can go only once its file and its
  // subdirectory are gone.
  EXPECT_TRUE(files.Remove(Path("D/F.DAT")).ok());
  EXPECT_TRUE(files.RemoveDirectory(Path("D/SUB")).ok());
  EXPECT_TRUE(files.RemoveDirectory(Path("D")).ok());
  EXPECT_FALSE(scratch.Exists("D"));
  ASSERT_TRUE(files.MakeDirectory(Path("N")).ok());
  EXPECT_TRUE(scratch.Exists("N"));
}

#ifdef _WIN32  // the disk mode stands on the POSIX file system
#define ZONEFIX_STORAGES ::testing::Values(Storage::kMemory)
#else
#define ZONEFIX_STORAGES ::testing::Values(Storage::kMemory, Storage::kDisk)
#endif
INSTANTIATE_TEST_SUITE_P(BothStorages, HostFileSystemContractTest, ZONEFIX_STORAGES,
                         [](const ::testing::TestParamInfo<Storage>& info) {
                           // The text becomes the end of the test's name; googletest takes only
                           // letters, digits and underscores there, and no name twice.
                           return info.param == Storage::kMemory ? "Memory" : "Disk";
                         });

}  // namespace
}  // namespace zonefix::platform
