#include "platform/files/fat/image_file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files/fat/image_file_guard.h"
#include "support/fake_file_guard.h"
#include "support/fake_host_file_system.h"
#include "support/fat_image_builder.h"

namespace zonefix::platform::fat {
namespace {

using testing::FakeFileGuard;
using testing::FakeHostFileSystem;
using testing::FatImageBuilder;
using testing::Storage;

// `count` bytes that differ from one 512-byte cluster to the next.
std::string Pattern(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('a' + (i / 512 + i) % 26);
  return bytes;
}

// 2027-01-05 14:30:58 local time.
std::chrono::system_clock::time_point Moment() {
  std::tm local{};
  local.tm_year = 2027 - 1900;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 30;
  local.tm_sec = 58;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// A FAT16 image on a fake host holding a board whose user file's second and third clusters
// lie the other way round in the image, mounted at `image`.
class ImageFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builder.AddFile("WC30/DATA/ALLUSERS.DAT", users);
    builder.AddFile("WC30/RODEDEZU.DAT", "config");
    builder.AddFile("WC30/LOCKED.DAT", "kept", 0x21);
    std::string disk = builder.Build();
    const uint32_t first = builder.FirstCluster("WC30/DATA/ALLUSERS.DAT");
    builder.SetNext(disk, first, first + 2);
    builder.SetNext(disk, first + 2, first + 1);
    builder.SetNext(disk, first + 1, first + 3);
    const uint64_t second = disk.find(users.substr(512, 512));
    std::string third = disk.substr(second + 512, 512);
    disk.replace(second + 512, 512, disk.substr(second, 512));
    disk.replace(second, 512, third);
    host.memory_scratch().WriteFile("board.img", disk);
    before = disk;
  }
  // Mounts the image; the problem, empty on success.
  std::string Mount(bool writable = true) { return images.Mount(image, writable); }
  // The image's bytes on the host.
  std::string Disk() { return host.memory_scratch().ReadFile("board.img"); }

  const std::string users = Pattern(1900);  // four clusters
  FatImageBuilder builder{FatType::kFat16};
  FakeHostFileSystem host{Storage::kMemory};
  ImageFileSystem images{host, [] { return Moment(); }};
  const std::string image = host.memory_scratch().Path("board.img");
  std::string before;
};

TEST_F(ImageFileSystemTest, AMountedImageReadsAsADirectoryOfShortNames) {
  HostFileInfo info;
  ASSERT_TRUE(images.Stat(image, info).ok());
  EXPECT_EQ(info.kind, HostFileKind::kRegular);
  ASSERT_EQ(Mount(), "");
  ASSERT_TRUE(images.Stat(image, info).ok());
  EXPECT_EQ(info.kind, HostFileKind::kDirectory);
  std::vector<HostDirEntry> entries;
  ASSERT_TRUE(images.ListDirectory(image + "/wc30", entries).ok());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "DATA");
  EXPECT_EQ(entries[0].kind, HostFileKind::kDirectory);
  EXPECT_EQ(entries[2].name, "RODEDEZU.DAT");
  ASSERT_TRUE(images.Stat(image + "/WC30/DATA/ALLUSERS.DAT", info).ok());
  EXPECT_EQ(info.size, 1900);
  EXPECT_EQ(images.Stat(image + "/WC30/NONE.DAT", info).error, HostError::kNotFound);
  EXPECT_EQ(images.Stat(image + "/WC30/RODEDEZU.DAT/X", info).error, HostError::kNotDirectory);
  std::string resolved;
  ASSERT_TRUE(images.RealPath(image + "/wc30/./data/../DATA/allusers.dat", resolved).ok());
  EXPECT_EQ(resolved, image + "/WC30/DATA/ALLUSERS.DAT");
  EXPECT_EQ(images.Describe(image + "/WC30/DATA"), image + ":\\WC30\\DATA");
  EXPECT_EQ(images.VolumeOf(image), "FAT16 volume");

  // A read runs through the file's clusters in their order, and stops at its end.
  const HostResult opened = images.Open(image + "/WC30/DATA/ALLUSERS.DAT", HostAccess::kRead);
  ASSERT_TRUE(opened.ok());
  const int fd = static_cast<int>(opened.value);
  EXPECT_EQ(images.Size(fd).value, 1900);
  std::string read(2000, '\0');
  const HostResult got = images.ReadAt(fd, reinterpret_cast<uint8_t*>(read.data()), 2000, 0);
  EXPECT_EQ(got.value, 1900);
  EXPECT_EQ(read.substr(0, 1900), users);
  EXPECT_EQ(images.ReadAt(fd, reinterpret_cast<uint8_t*>(read.data()), 10, 1900).value, 0);
  ASSERT_TRUE(images.Close(fd).ok());
  EXPECT_EQ(Disk(), before);  // a file only read is not stamped
  EXPECT_EQ(images.Open(image + "/WC30", HostAccess::kRead).error, HostError::kIsDirectory);
}

TEST_F(ImageFileSystemTest, WritesStayInTheFilesClustersAndStampItWhenClosed) {
  ASSERT_EQ(Mount(), "");
  const HostResult opened = images.Open(image + "/WC30/DATA/ALLUSERS.DAT", HostAccess::kReadWrite);
  ASSERT_TRUE(opened.ok());
  const int fd = static_cast<int>(opened.value);
  // Across the second and third clusters, which lie the other way round in the image.
  const std::string record(600, 'R');
  ASSERT_EQ(images.WriteAt(fd, reinterpret_cast<const uint8_t*>(record.data()), 600, 700).value,
            600);
  // Past the end: what fits is stored, and the rest has no room.
  const HostResult past =
      images.WriteAt(fd, reinterpret_cast<const uint8_t*>(record.data()), 300, 1800);
  EXPECT_EQ(past.error, HostError::kNoSpace);
  EXPECT_EQ(past.value, 100);
  EXPECT_EQ(images.Size(fd).value, 1900);
  EXPECT_EQ(images.Truncate(fd, 1000).error, HostError::kAccessDenied);
  std::string read(1900, '\0');
  images.ReadAt(fd, reinterpret_cast<uint8_t*>(read.data()), 1900, 0);
  EXPECT_EQ(read, users.substr(0, 700) + record + users.substr(1300, 500) + record.substr(0, 100));
  ASSERT_TRUE(images.Close(fd).ok());

  // Nothing but the file's bytes and its entry's time, date and archive bit has changed.
  const std::string after = Disk();
  const uint64_t entry = builder.EntryPlace("WC30/DATA/ALLUSERS.DAT");
  std::size_t changed_outside = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] != before[i] && (i < entry || i >= entry + 32)) ++changed_outside;
  }
  EXPECT_EQ(changed_outside, 600u + 100u);
  EXPECT_EQ(after.substr(entry + 22, 4), std::string("\xDD\x73\x25\x5E", 4));
  EXPECT_EQ(static_cast<uint8_t>(after[entry + 11]), 0x20);
  EXPECT_EQ(after.substr(entry, 11), before.substr(entry, 11));
  EXPECT_EQ(after.substr(entry + 26, 6), before.substr(entry + 26, 6));  // cluster and size
}

TEST_F(ImageFileSystemTest, NothingInAnImageIsMadeOrRemoved) {
  ASSERT_EQ(Mount(), "");
  const std::string below = image + "/WC30/";
  EXPECT_EQ(images.Create(below + "NEW.DAT", false).error, HostError::kAccessDenied);
  EXPECT_EQ(images.CreateNew(below + "NEW.DAT").error, HostError::kAccessDenied);
  EXPECT_EQ(images.MakeDirectory(below + "NEW").error, HostError::kAccessDenied);
  EXPECT_EQ(images.Remove(below + "RODEDEZU.DAT").error, HostError::kAccessDenied);
  EXPECT_EQ(images.RemoveDirectory(below + "DATA").error, HostError::kAccessDenied);
  // A file with the read-only attribute opens for reading only.
  EXPECT_EQ(images.Open(below + "LOCKED.DAT", HostAccess::kReadWrite).error,
            HostError::kAccessDenied);
  const HostResult read_only = images.Open(below + "LOCKED.DAT", HostAccess::kRead);
  ASSERT_TRUE(read_only.ok());
  images.Close(static_cast<int>(read_only.value));
  EXPECT_EQ(Disk(), before);
  // Paths beside the image are the host's own.
  ASSERT_TRUE(images.CreateNew(host.memory_scratch().Path("ALLUSERS.DAT.bak")).ok());
}

TEST_F(ImageFileSystemTest, AnImageOpenedForReadingRefusesWrites) {
  ASSERT_EQ(Mount(false), "");
  EXPECT_EQ(images.Open(image + "/WC30/RODEDEZU.DAT", HostAccess::kWrite).error,
            HostError::kReadOnly);
}

TEST_F(ImageFileSystemTest, ADamagedImageIsNotMounted) {
  std::string disk = Disk();
  builder.SetNext(disk, builder.FirstCluster("WC30/DATA/ALLUSERS.DAT"), 1);
  host.memory_scratch().WriteFile("board.img", disk);
  EXPECT_EQ(Mount(),
            "its FAT16 file system is damaged: \\WC30\\DATA\\ALLUSERS.DAT: its chain leads to "
            "cluster 1, outside the volume's clusters 2 to 8096; nothing is written to it (check "
            "it with a "
            "disk checker first)");
  EXPECT_FALSE(images.InImage(image));
  HostFileInfo info;
  ASSERT_TRUE(images.Stat(image, info).ok());
  EXPECT_EQ(info.kind, HostFileKind::kRegular);
  EXPECT_EQ(Disk(), disk);
}

TEST_F(ImageFileSystemTest, TheGuardStandsFilesInsideForTheirImage) {
  ASSERT_EQ(Mount(), "");
  FakeFileGuard host_guard;
  ImageFileGuard guard(host_guard, images);
  const std::string users_path = image + "/WC30/DATA/ALLUSERS.DAT";
  // The holders are asked with the image closed, which is opened again after.
  const int opens = host.Count(testing::HostCall::kOpen);
  const int closes = host.Count(testing::HostCall::kClose);
  guard.Holders(users_path);
  EXPECT_EQ(host.Count(testing::HostCall::kClose), closes + 1);
  EXPECT_EQ(host.Count(testing::HostCall::kOpen), opens + 1);
  guard.Access(users_path);
  EXPECT_EQ(host_guard.holders_calls, std::vector<std::string>{image});
  EXPECT_EQ(host_guard.access_calls, std::vector<std::string>{image});
  const FileAccess locked = guard.Access(image + "/WC30/LOCKED.DAT");
  EXPECT_FALSE(locked.writable);
  EXPECT_EQ(locked.reason, "it has the read-only attribute in " + image);
  EXPECT_TRUE(guard.Access(image + "/WC30").directory);

  // The image is locked once, whatever is opened in it; its flush is the image's.
  const int fd = static_cast<int>(images.Open(users_path, HostAccess::kReadWrite).value);
  const int other =
      static_cast<int>(images.Open(image + "/WC30/RODEDEZU.DAT", HostAccess::kReadWrite).value);
  std::string read(1900, '\0');
  EXPECT_EQ(images.ReadAt(fd, reinterpret_cast<uint8_t*>(read.data()), 1900, 0).value, 1900);
  EXPECT_EQ(read, users);
  // With a file inside open, the image stays open.
  guard.Holders(users_path);
  EXPECT_EQ(host.Count(testing::HostCall::kClose), closes + 1);
  ASSERT_TRUE(guard.LockWhole(fd).ok());
  ASSERT_TRUE(guard.LockWhole(other).ok());
  ASSERT_TRUE(guard.Sync(fd).ok());
  ASSERT_EQ(host_guard.lock_calls.size(), 1u);
  EXPECT_EQ(host_guard.lock_calls[0], images.ImageDescriptorOf(fd));
  EXPECT_EQ(host_guard.sync_calls, std::vector<int>{images.ImageDescriptorOf(fd)});
  EXPECT_NE(images.ImageDescriptorOf(fd), fd);

  // The backup is of the file's pieces, named after it, beside the image.
  guard.MakeBackup(users_path, "", Moment(), "", {});
  ASSERT_EQ(host_guard.backup_calls.size(), 1u);
  EXPECT_EQ(host_guard.backup_calls[0].host_path, image + ":ALLUSERS.DAT");
  PiecedFile file;
  std::string problem;
  ASSERT_TRUE(images.PiecesOf(users_path, file, problem)) << problem;
  ASSERT_EQ(file.pieces.size(), 4u);  // the first, third, second and fourth clusters
  EXPECT_EQ(file.pieces[1].position, file.pieces[0].position + 1024);
  EXPECT_EQ(file.pieces[2].position, file.pieces[0].position + 512);
  EXPECT_EQ(PiecedSize(file.pieces), 1900u);
  guard.WriteNewFile("/scratch/x.plan", "plan", users_path);
  EXPECT_EQ(host_guard.write_new_calls.at(0).model_path, image);
}

}  // namespace
}  // namespace zonefix::platform::fat
