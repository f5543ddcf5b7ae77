#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/posix_file_system.h"
#include "platform/files/read_ahead_file_system.h"
#include "support/temp_dir.h"

namespace zonefix::platform {
namespace {

using testing::TempDir;

// The host's preads as a disk with one bad byte would answer them: the bytes before it come
// back short, a read starting on it fails with EIO. Counts every call.
struct Disk {
  int64_t bad = -1;  // file position of the unreadable byte; -1: none
  int preads = 0;    // preads made
};
Disk disk;

ssize_t DiskRead(int fd, void* data, size_t count, off_t at) {
  ++disk.preads;
  if (disk.bad >= 0 && at <= disk.bad && disk.bad < at + static_cast<off_t>(count)) {
    if (at == disk.bad) {
      errno = EIO;
      return -1;
    }
    count = static_cast<size_t>(disk.bad - at);
  }
  return ::pread(fd, data, count, at);
}

PosixSyscalls DiskSyscalls() {
  PosixSyscalls table = RealPosixSyscalls();
  table.pread = DiskRead;
  return table;
}

// Remembers the device codes it hears.
struct RecordingHook : CriticalErrorHook {
  std::vector<int> codes;
  int OnCriticalError(uint8_t device_code) override {
    codes.push_back(device_code);
    return kActionFail;
  }
};

// A file of `size` bytes, byte i being i mod 251.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// What one read answered and what the hook heard during it.
struct ReadOutcome {
  int64_t value;
  HostError error;
  std::vector<int> codes;
  std::string bytes;
  bool operator==(const ReadOutcome&) const = default;
};

// Reads a 16-byte header, then records of `length` bytes from `length` on, as the update
// does, until one comes back short or fails; the outcome of every read.
std::vector<ReadOutcome> ReadRecords(HostFileSystem& fs, const std::string& path,
                                     std::size_t length) {
  RecordingHook hook;
  fs.set_critical_error_hook(&hook);
  const HostResult opened = fs.Open(path, HostAccess::kRead);
  EXPECT_TRUE(opened.ok());
  const int fd = static_cast<int>(opened.value);
  std::vector<ReadOutcome> outcomes;
  std::string buffer(length, '\0');
  for (int64_t number = 0;; ++number) {
    hook.codes.clear();
    const std::size_t count = number == 0 ? 16 : length;
    const HostResult read = fs.ReadAt(fd, reinterpret_cast<uint8_t*>(buffer.data()), count,
                                      number * static_cast<int64_t>(length));
    outcomes.push_back({read.value, read.error, hook.codes,
                        buffer.substr(0, static_cast<std::size_t>(read.value))});
    if (!read.ok() || read.value < static_cast<int64_t>(count)) break;
  }
  fs.Close(fd);
  fs.set_critical_error_hook(nullptr);
  return outcomes;
}

TEST(ReadAheadFileSystemTest, MeetsEveryFaultAndEndAtTheSameReadAsWithout) {
  constexpr std::size_t kWindow = ReadAheadFileSystem::kReadAheadBytes;
  struct Case {
    const char* what;
    std::size_t length;  // record length
    std::size_t size;    // file size
    int64_t bad;         // unreadable byte; -1: none
  };
  const Case cases[] = {
      {"the file ends on a record's end", 1024, 1024 * 600, -1},
      {"a window ends exactly at the end of the file", 1024, 1024 + kWindow, -1},
      {"the last record lies partly beyond the end", 1024, 1024 * 300 + 500, -1},
      {"a file shorter than one window", 1024, 1024 * 5, -1},
      {"records of 32767 bytes", 32767, 32767 * 20 + 7, -1},
      {"a fault inside the first window", 1024, 1024 * 600, 1024 * 40 + 17},
      {"a fault inside a later window", 1024, 1024 * 600, 1024 * 400},
      {"a fault on a window's first byte", 1024, 1024 * 600, 1024 * 2 + kWindow},
      {"a fault in the record read before any window", 1024, 1024 * 600, 1024 + 3},
      {"a fault in the last, partial record", 1024, 1024 * 300 + 500, 1024 * 300 + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.WriteFile("USERS.DAT", Pattern(c.size));
    disk = Disk{c.bad, 0};
    PosixFileSystem direct(DiskSyscalls());
    const std::vector<ReadOutcome> without = ReadRecords(direct, dir.Path("USERS.DAT"), c.length);
    const int direct_reads = disk.preads;

    disk = Disk{c.bad, 0};
    PosixFileSystem host(DiskSyscalls());
    ReadAheadFileSystem read_ahead(host);
    const std::vector<ReadOutcome> with = ReadRecords(read_ahead, dir.Path("USERS.DAT"), c.length);
    ASSERT_EQ(with.size(), without.size());
    for (std::size_t i = 0; i < with.size(); ++i) EXPECT_EQ(with[i], without[i]) << "read " << i;
    if (c.bad >= 0) {
      EXPECT_EQ(without.back().error, HostError::kDeviceFault);
    }
    if (without.size() > 10) {
      EXPECT_LT(disk.preads * 2, direct_reads);
    }
  }
}

// A file of 100 records of 1 KiB in Pattern(), open for reading and writing through a
// read-ahead window over the counting disk.
struct WindowedFile {
  WindowedFile() {
    dir.WriteFile("USERS.DAT", pattern);
    disk = Disk{};
    fd = static_cast<int>(fs.Open(dir.Path("USERS.DAT"), HostAccess::kReadWrite).value);
  }
  ~WindowedFile() { fs.Close(fd); }
  // Reads record `number` into `record`; the bytes read.
  int64_t Read(int64_t number) { return fs.ReadAt(fd, bytes(), 1024, number * 1024).value; }
  // Writes `bytes` at file position `at`; the bytes written.
  int64_t Write(const std::string& bytes, int64_t at) {
    return fs.WriteAt(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), at).value;
  }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(record.data()); }

  const std::string pattern = Pattern(1024 * 100);
  TempDir dir;
  PosixFileSystem host{DiskSyscalls()};
  ReadAheadFileSystem fs{host};
  int fd = -1;
  std::string record = std::string(1024, '\0');
};

TEST(ReadAheadFileSystemTest, WriteReachesTheHostAtOnceAndIsReadBackFromTheWindow) {
  WindowedFile file;
  ASSERT_EQ(file.Read(1), 1024);
  ASSERT_EQ(file.Read(2), 1024);  // fills the window
  const int window_reads = disk.preads;

  // Record 5 as written, across its whole length and past the next record's first byte.
  const std::string written(1025, 'W');
  ASSERT_EQ(file.Write(written, 5 * 1024), 1025);
  EXPECT_EQ(file.dir.ReadFile("USERS.DAT").substr(5 * 1024, 1025), written);

  for (int64_t number = 3; number <= 6; ++number) {
    ASSERT_EQ(file.Read(number), 1024);
    std::string expected = file.pattern.substr(number * 1024, 1024);
    if (number == 5) expected = std::string(1024, 'W');
    if (number == 6) expected[0] = 'W';
    EXPECT_EQ(file.record, expected) << "record " << number;
  }
  EXPECT_EQ(disk.preads, window_reads);
}

// Writing back a record the reads have passed, as the update does, costs the window no copy:
// the reads ahead are still served from it, and a read of the written record sees the write.
TEST(ReadAheadFileSystemTest, ARecordWrittenBehindTheReadsIsReadBackFromTheHost) {
  WindowedFile file;
  for (int64_t number = 1; number <= 4; ++number) ASSERT_EQ(file.Read(number), 1024);
  const int window_reads = disk.preads;
  const std::string written(1024, 'W');
  ASSERT_EQ(file.Write(written, 3 * 1024), 1024);
  EXPECT_EQ(file.dir.ReadFile("USERS.DAT").substr(3 * 1024, 1024), written);

  for (int64_t number = 5; number <= 7; ++number) {
    ASSERT_EQ(file.Read(number), 1024);
    EXPECT_EQ(file.record, file.pattern.substr(number * 1024, 1024)) << "record " << number;
  }
  EXPECT_EQ(disk.preads, window_reads);
  ASSERT_EQ(file.Read(3), 1024);
  EXPECT_EQ(file.record, written);
  ASSERT_EQ(file.Read(4), 1024);  // still in the window
  EXPECT_EQ(file.record, file.pattern.substr(4 * 1024, 1024));
  EXPECT_EQ(disk.preads, window_reads + 1);
}

TEST(ReadAheadFileSystemTest, RandomAndOtherReadsGoStraightToTheHost) {
  TempDir dir;
  dir.WriteFile("USERS.DAT", Pattern(1024 * 100));
  disk = Disk{};
  PosixFileSystem host(DiskSyscalls());
  ReadAheadFileSystem fs(host);
  const int fd = static_cast<int>(fs.Open(dir.Path("USERS.DAT"), HostAccess::kRead).value);
  std::string record(1024, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(record.data());
  const int64_t places[] = {50, 3, 90, 4, 20, 77};
  for (const int64_t place : places) {
    ASSERT_EQ(fs.ReadAt(fd, bytes, 1024, place * 1024).value, 1024);
    EXPECT_EQ(record, Pattern(1024 * 100).substr(place * 1024, 1024));
  }
  EXPECT_EQ(disk.preads, 6);
  // Reads of a changing size are not a sequence either.
  for (std::size_t count = 10; count < 16; ++count) fs.ReadAt(fd, bytes, count, 0);
  EXPECT_EQ(disk.preads, 12);
  fs.Close(fd);
}

TEST(ReadAheadFileSystemTest, AWindowIsNotServedToAnotherDescriptorAfterClose) {
  TempDir dir;
  dir.WriteFile("A.DAT", std::string(1024 * 10, 'a'));
  dir.WriteFile("B.DAT", std::string(1024 * 10, 'b'));
  PosixFileSystem host;
  ReadAheadFileSystem fs(host);
  std::string record(1024, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(record.data());
  const int a = static_cast<int>(fs.Open(dir.Path("A.DAT"), HostAccess::kRead).value);
  fs.ReadAt(a, bytes, 1024, 0);
  fs.ReadAt(a, bytes, 1024, 1024);
  fs.Close(a);
  const int b = static_cast<int>(fs.Open(dir.Path("B.DAT"), HostAccess::kRead).value);
  ASSERT_EQ(b, a);  // the host hands out the same descriptor again
  ASSERT_EQ(fs.ReadAt(b, bytes, 1024, 2048).value, 1024);
  EXPECT_EQ(record, std::string(1024, 'b'));
  fs.Close(b);
}

}  // namespace
}  // namespace zonefix::platform
