#include "platform/files/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "support/temp_dir.h"

namespace zonefix::platform {
namespace {

using testing::TempDir;

// How the scripted system calls misbehave; reset by each test.
struct Script {
  int interruptions = 0;    // calls that fail with EINTR before any real one
  std::size_t chunk = 0;    // most bytes one transfer moves; 0: no limit
  std::size_t accept = 0;   // bytes a write takes before `error` strikes
  int error = 0;            // fails the transfer once `accept` bytes are through; 0: never
  int calls = 0;            // calls made
  std::size_t through = 0;  // bytes moved so far
};
// Global because the replacements take just the arguments of the real calls; this is how a test
// reaches them.
Script script;

// One scripted transfer over the real one; `at` is the position of pread and pwrite.
template <typename Real, typename Buffer, typename... At>
ssize_t Scripted(Real real, int fd, Buffer buffer, size_t count, At... at) {
  // Interrupted and failed calls count too, so this is the number of attempts, not of successful
  // transfers.
  ++script.calls;
  // Interruptions come before the error check and leave `through` alone: with interruptions 2, the
  // third call is the first that can move bytes or meet the error.
  if (script.interruptions > 0) {
    --script.interruptions;
    errno = EINTR;
    return -1;
  }
  // With accept 0 this fails the first uninterrupted call; with accept 4 and chunk 3 the calls
  // move 3 bytes, then 1, and the third fails.
  if (script.error != 0 && script.through >= script.accept) {
    errno = script.error;
    return -1;
  }
  if (script.chunk != 0) count = std::min(count, script.chunk);
  // The subtraction cannot wrap, as the check above has already returned once `through` reaches
  // `accept`.
  if (script.error != 0) count = std::min(count, script.accept - script.through);
  const ssize_t moved = real(fd, buffer, count, at...);
  // The real call may return -1 or 0; adding -1 to the unsigned total would wrap it.
  if (moved > 0) script.through += static_cast<std::size_t>(moved);
  return moved;
}

ssize_t ScriptedReadAt(int fd, void* buffer, size_t count, off_t at) {
  return Scripted(::pread, fd, buffer, count, at);
}
ssize_t ScriptedWriteAt(int fd, const void* buffer, size_t count, off_t at) {
  return Scripted(::pwrite, fd, buffer, count, at);
}
ssize_t ScriptedWrite(int fd, const void* buffer, size_t count) {
  return Scripted(::write, fd, buffer, count);
}
// Fails at once when an error is set: interruptions and accept play no part here, and the call is
// not counted.
int ScriptedStat(int fd, struct stat* info) {
  if (script.error == 0) return ::fstat(fd, info);
  errno = script.error;
  return -1;
}
// Really closes the descriptor before reporting EINTR, so a second close would hit a number that
// is free or already reused.
int InterruptedClose(int fd) {
  ++script.calls;
  ::close(fd);
  errno = EINTR;
  return -1;
}

// Starts from the real table, so whatever is not replaced here still acts on the host.
PosixSyscalls ScriptedSyscalls() {
  PosixSyscalls sys = RealPosixSyscalls();
  sys.pread = ScriptedReadAt;
  sys.pwrite = ScriptedWriteAt;
  sys.write = ScriptedWrite;
  sys.fstat = ScriptedStat;
  sys.close = InterruptedClose;
  return sys;
}

// Answers kActionFail to every code, and the fault test then expects the host's errno in the
// result and a single code heard.
struct RecordingHook : CriticalErrorHook {
  int OnCriticalError(uint8_t device_code) override {
    heard.push_back(device_code);
    return kActionFail;
  }
  std::vector<uint8_t> heard;
};

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // The script outlives a test, so leftovers of the previous one must be cleared.
  void SetUp() override { script = Script{}; }

  // A descriptor of `name` in the scratch directory, opened for reading and writing.
  int OpenScratch(const std::string& name) {
    // The caller closes the descriptor. EXPECT is used because ASSERT cannot return from a
    // function that gives a value.
    const HostResult opened = real.Open(temp.Path(name), HostAccess::kReadWrite);
    EXPECT_TRUE(opened.ok());
    return static_cast<int>(opened.value);
  }

  TempDir temp;
  PosixFileSystem real;
  PosixFileSystem scripted{ScriptedSyscalls()};
};

// The descriptor's own position.
off_t PositionOf(int fd) {
  // Seeking by zero reports the position without moving it.
  return ::lseek(fd, 0, SEEK_CUR);
}

TEST_F(PosixFileSystemTest, InterruptedAndPartialTransfersAreCompleted) {
  struct Case {
    int interruptions;
    std::size_t chunk;
  };
  const std::string text = "0123456789";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // For the ten bytes, chunk 3 needs transfers of 3, 3, 3 and 1; the last case meets one EINTR and
  // then goes byte by byte.
  for (const Case c : {Case{0, 0}, Case{2, 0}, Case{0, 3}, Case{1, 1}}) {
    SCOPED_TRACE(c.chunk);
    temp.WriteFile("A.DAT", "ab");
    const int fd = OpenScratch("A.DAT");
    script = Script{c.interruptions, c.chunk};
    // Writing at 1 keeps the "a" and replaces the "b", giving "a0123456789", 11 bytes.
    const HostResult placed = scripted.WriteAt(fd, bytes, text.size(), 1);
    EXPECT_TRUE(placed.ok());
    EXPECT_EQ(placed.value, 10);
    EXPECT_EQ(PositionOf(fd), 0);  // positioned transfers leave the descriptor's own
    // The transfer before has used up the interruptions, so they are set again.
    script = Script{c.interruptions, c.chunk};
    uint8_t buffer[16] = {};
    // Asks for 16 bytes where 10 remain, so a short transfer alone must not be taken for the end
    // of the file.
    const HostResult read = scripted.ReadAt(fd, buffer, sizeof buffer, 1);
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read.value, 10);  // fewer only at the end of the file
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), text);
    EXPECT_EQ(PositionOf(fd), 0);
    script = Script{c.interruptions, c.chunk};
    // The descriptor is still at 0, so "012" replaces "a01" and the rest stays.
    const HostResult written = scripted.Write(fd, bytes, 3);
    EXPECT_TRUE(written.ok());
    EXPECT_EQ(written.value, 3);
    ::close(fd);
    EXPECT_EQ(temp.ReadFile("A.DAT"), "01223456789");  // the plain write at the start
  }
}

TEST_F(PosixFileSystemTest, AWriteCutShortGivesTheBytesWrittenWithTheError) {
  const struct {
    int error;
    HostError value;
    std::size_t accept;  // bytes through before the error
    std::size_t chunk;   // most bytes one call moves; 0: no limit
  } cases[] = {
      {ENOSPC, HostError::kNoSpace, 4, 3},
      {EDQUOT, HostError::kNoSpace, 4, 3},
      {EFBIG, HostError::kFileTooBig, 4, 3},  // past the file size limit, SIGXFSZ ignored
      {EIO, HostError::kDeviceFault, 4, 3},
      {EIO, HostError::kDeviceFault, 0, 0},  // the first call fails outright
      {ENOSPC, HostError::kNoSpace, 4, 0},   // the first call is cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    temp.WriteFile("A.DAT", "");
    const int fd = OpenScratch("A.DAT");
    script = Script{};
    script.chunk = c.chunk;
    script.accept = c.accept;
    script.error = c.error;
    // Starting at 2 in an empty file leaves two zero bytes in front, so with 4 bytes accepted the
    // file becomes six bytes long.
    const HostResult written =
        scripted.WriteAt(fd, reinterpret_cast<const uint8_t*>("abcdefgh"), 8, 2);
    EXPECT_EQ(written.native_error, c.error);
    EXPECT_EQ(written.error, c.value);
    // A failed result still carries the count, so a caller can tell how much reached the file.
    EXPECT_EQ(written.value, static_cast<int64_t>(c.accept));
    ::close(fd);
    // Nothing written leaves the file as it was, without the gap before position 2.
    const std::string stored = c.accept == 0 ? "" : std::string("\0\0abcd", 2 + c.accept);
    EXPECT_EQ(temp.ReadFile("A.DAT"), stored);
  }
}

TEST_F(PosixFileSystemTest, SizeOfAFileAndOfAPipe) {
  temp.WriteFile("A.DAT", "abcdef");
  const int fd = OpenScratch("A.DAT");
  const HostResult size = real.Size(fd);
  EXPECT_TRUE(size.ok());
  EXPECT_EQ(size.value, 6);
  ::close(fd);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(real.Size(ends[0]).native_error, ESPIPE);  // a pipe has no end to find
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST_F(PosixFileSystemTest, DeviceFaultsAreToldToTheHookFirst) {
  temp.WriteFile("A.DAT", "abc");
  const int fd = OpenScratch("A.DAT");
  RecordingHook hook;
  // The hook is passed by address and must live as long as scripted calls are made.
  scripted.set_critical_error_hook(&hook);
  uint8_t buffer[4];
  struct Case {
    int error;
    char call;  // r, w or s (size)
    std::vector<uint8_t> heard;
  };
  // The same EIO gives a different code for a read, a write and a size query, while ENXIO on a
  // read means not ready.
  const Case cases[] = {
      {EIO, 'r', {kDeviceReadFault}},
      {EIO, 'w', {kDeviceWriteFault}},
      {EIO, 's', {kDeviceGeneralFailure}},
      {ENXIO, 'r', {kDeviceNotReady}},
      {EBADF, 'r', {}},  // an ordinary error: nothing to tell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    hook.heard.clear();
    script = Script{};
    // accept stays 0, so no transfer reaches the file and the unset buffer is not written out.
    script.error = c.error;
    const HostResult result = c.call == 'r'   ? scripted.ReadAt(fd, buffer, 4, 0)
                              : c.call == 'w' ? scripted.WriteAt(fd, buffer, 4, 0)
                                              : scripted.Size(fd);
    EXPECT_EQ(result.native_error, c.error);
    EXPECT_EQ(hook.heard, c.heard);
  }
  ::close(fd);
}

TEST_F(PosixFileSystemTest, CloseIsNeverRetried) {
  temp.WriteFile("A.DAT", "abc");
  const int fd = OpenScratch("A.DAT");
  // EINTR from close counts as success, because the descriptor is already gone.
  EXPECT_TRUE(scripted.Close(fd).ok());
  EXPECT_EQ(script.calls, 1);
}

TEST_F(PosixFileSystemTest, OpenTakesOnlyFilesAndClosesOnExecAndTransfersWait) {
  temp.WriteFile("A.DAT", "abc");
  temp.MakeDirectory("DIR");
  // The host itself lets a directory be opened for reading, so EISDIR has to come from the file
  // system class.
  EXPECT_EQ(real.Open(temp.Path("DIR"), HostAccess::kRead).native_error, EISDIR);
  EXPECT_EQ(real.Open(temp.Path("MISSING"), HostAccess::kRead).native_error, ENOENT);
  const HostResult opened = real.Open(temp.Path("A.DAT"), HostAccess::kRead);
  ASSERT_TRUE(opened.ok());
  EXPECT_NE(::fcntl(static_cast<int>(opened.value), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(::fcntl(static_cast<int>(opened.value), F_GETFL) & O_NONBLOCK, 0);  // transfers wait
  real.Close(static_cast<int>(opened.value));
  // Creating over an existing file empties it, which the last check confirms.
  const HostResult created = real.Create(temp.Path("A.DAT"), false);
  ASSERT_TRUE(created.ok());
  EXPECT_NE(::fcntl(static_cast<int>(created.value), F_GETFD) & FD_CLOEXEC, 0);
  real.Close(static_cast<int>(created.value));
  EXPECT_EQ(temp.ReadFile("A.DAT"), "");
}

TEST_F(PosixFileSystemTest, ListingGivesKindsAndLeavesOutTheDotsAndLinksToNothing) {
  temp.WriteFile("FILE", "x");
  temp.MakeDirectory("DIR");
  std::filesystem::create_directory_symlink(temp.Path("DIR"), temp.Path("LINK"));
  std::filesystem::create_symlink(temp.Path("NOWHERE"), temp.Path("DANGLING"));
  std::vector<HostDirEntry> entries;
  ASSERT_TRUE(real.ListDirectory(temp.path(), entries).ok());
  // The host lists entries in no fixed order; sorted, they are DIR, FILE, LINK.
  std::sort(entries.begin(), entries.end(),
            [](const HostDirEntry& a, const HostDirEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);  // DANGLING names nothing
  EXPECT_EQ(entries[0].name, "DIR");
  EXPECT_EQ(entries[0].kind, HostFileKind::kDirectory);
  EXPECT_EQ(entries[1].kind, HostFileKind::kRegular);
  EXPECT_EQ(entries[2].name, "LINK");
  // A link is listed with the kind of its target.
  EXPECT_EQ(entries[2].kind, HostFileKind::kDirectory);
  EXPECT_EQ(real.ListDirectory(temp.Path("FILE"), entries).native_error, ENOTDIR);
}

TEST_F(PosixFileSystemTest, RealPathResolvesLinksAndDots) {
  temp.MakeDirectory("boards/b/WC30");
  std::filesystem::create_directory_symlink(temp.Path("boards/b"), temp.Path("b"));
  std::string resolved;
  ASSERT_TRUE(real.RealPath(temp.Path("b/WC30/../WC30/."), resolved).ok());
  // Every link on the way is resolved, so this comparison needs the scratch directory's own path
  // to contain none.
  EXPECT_EQ(resolved, temp.Path("boards/b/WC30"));
  EXPECT_EQ(real.RealPath(temp.Path("b/MISSING"), resolved).native_error, ENOENT);
  EXPECT_EQ(resolved, temp.Path("boards/b/WC30"));  // untouched on failure
}

}  // namespace
}  // namespace zonefix::platform
