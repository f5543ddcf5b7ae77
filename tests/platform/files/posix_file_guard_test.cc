#include "platform/files/posix_file_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace zonefix::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr const char* kFile = "ALLUSERS.DAT";

// How a holder process keeps the file.
enum class Hold { kOpen, kClassicLock, kDescriptionLock };

// A child process that opens a file, perhaps locks it, and sleeps until it is killed.
class HolderProcess {
 public:
  // Forks the holder and waits for its word. The child writes one byte only after the open and the
  // lock have succeeded; if a step fails it exits, its end of the pipe closes, and the parent's
  // read gives 0 bytes, which leaves `ready_` false. Callers must check ready() before relying on
  // the child.
  HolderProcess(const std::string& path, const char* name, Hold hold) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // Sets the name under which the process table shows the child, so tests can expect it in the
      // answer. Linux keeps at most 15 characters, and a longer name would come back cut.
      prctl(PR_SET_NAME, name);
      const int fd = open(path.c_str(), O_RDWR);
      // Zeroed, so start and length are 0, which with SEEK_SET means the whole file however far it
      // grows. A description lock also requires the pid field to be 0.
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      // _exit rather than exit: the child is a copy of the test process and must not run its exit
      // handlers or flush its copied output buffers.
      if (fd < 0) _exit(2);
      // Has to be taken in the child, because a classic lock belongs to the process and is not
      // inherited through fork.
      if (hold == Hold::kClassicLock && fcntl(fd, F_SETLK, &lock) != 0) _exit(3);
      if (hold == Hold::kDescriptionLock && fcntl(fd, F_OFD_SETLK, &lock) != 0) _exit(4);
      if (write(ready[1], "r", 1) != 1) _exit(5);
      // pause returns after a handled signal, so one call would not be enough to keep the file
      // held.
      for (;;) pause();
    }
    // The parent's copy of the write end must go before the read. While it stays open, a child
    // that died early would never bring the end of the pipe, and the read would hang.
    close(ready[1]);
    char answer = 0;
    ready_ = read(ready[0], &answer, 1) == 1;
    close(ready[0]);
  }
  ~HolderProcess() {
    // Without this check a failed fork would leave -1, and kill with -1 signals every process this
    // user may reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Waiting for the end of the child makes sure its descriptors and locks are gone before the
    // next round of a loop starts a new holder on the same file.
    waitpid(pid_, nullptr, 0);
  }
  HolderProcess(const HolderProcess&) = delete;
  HolderProcess& operator=(const HolderProcess&) = delete;

  int pid() const { return pid_; }
  bool ready() const { return ready_; }

 private:
  int pid_ = -1;
  bool ready_ = false;
};

// Whether `answer` lists `pid` as `program`, held as `how`.
bool Lists(const HoldersAnswer& answer, int pid, const std::string& program, HoldKind how) {
  // All three must match in one entry, since a process that locks the file appears in two entries
  // that differ only in `how`.
  return std::any_of(answer.holders.begin(), answer.holders.end(), [&](const FileHolder& h) {
    return h.pid == pid && h.program == program && h.how == how;
  });
}

// Whether `answer` lists this process in any way.
bool ListsOwnProcess(const HoldersAnswer& answer) {
  return std::any_of(answer.holders.begin(), answer.holders.end(),
                     [](const FileHolder& h) { return h.pid == getpid(); });
}

TEST(DescribeHolderTest, NamesWhatIsKnown) {
  EXPECT_EQ(DescribeHolder({4242, "dosbox", HoldKind::kOpen}), "dosbox (pid 4242)");
  EXPECT_EQ(DescribeHolder({4242, "", HoldKind::kLock}), "a process (pid 4242)");
  // A pid of -1 stands for an unknown process and leaves out the brackets.
  EXPECT_EQ(DescribeHolder({-1, "", HoldKind::kLock}), "a process");
}

TEST(PosixFileGuardHoldersTest, NamesAChildThatHoldsTheFileAndNotThisProcess) {
  struct Case {
    Hold hold;
    const char* name;
    bool locks;  // listed as holding a lock too
  };
  const Case cases[] = {
      {Hold::kOpen, "zf-opener", false},
      {Hold::kClassicLock, "zf-classic", true},
      {Hold::kDescriptionLock, "zf-ofdlock", true},
  };
  TempDir dir;
  dir.WriteFile(kFile, "records");
  // This process has the file open as well; it must never be listed.
  const int own = open(dir.Path(kFile).c_str(), O_RDONLY);
  ASSERT_GE(own, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HolderProcess child(dir.Path(kFile), c.name, c.hold);
    ASSERT_TRUE(child.ready());
    const auto guard = MakePosixFileGuard();
    const HoldersAnswer answer = guard->Holders(dir.Path(kFile));
    ASSERT_TRUE(answer.known) << answer.reason;
    EXPECT_TRUE(Lists(answer, child.pid(), c.name, HoldKind::kOpen));
    EXPECT_EQ(Lists(answer, child.pid(), c.name, HoldKind::kLock), c.locks);
    if (c.locks) {
      EXPECT_EQ(answer.holders.front().how, HoldKind::kLock);
    }
    EXPECT_FALSE(ListsOwnProcess(answer));
    EXPECT_EQ(answer.holders.size(), c.locks ? 2u : 1u);
  }
  close(own);
}

TEST(PosixFileGuardHoldersTest, NobodyElseAndOurOwnLockGiveAnEmptyList) {
  TempDir dir;
  dir.WriteFile(kFile, "records");
  dir.WriteFile("OTHER.DAT", "records");
  HolderProcess child(dir.Path("OTHER.DAT"), "zf-elsewhere", Hold::kDescriptionLock);
  ASSERT_TRUE(child.ready());
  const auto guard = MakePosixFileGuard();
  const int fd = open(dir.Path(kFile).c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(guard->LockWhole(fd).ok());
  const HoldersAnswer answer = guard->Holders(dir.Path(kFile));
  EXPECT_TRUE(answer.known) << answer.reason;
  EXPECT_TRUE(answer.holders.empty()) << DescribeHolder(answer.holders.front());
  close(fd);
}

// opendir, but a process's descriptor table named in `kClosedTables` is refused with the
// errno given there, as /proc refuses those of other users' processes (EACCES) and of one that
// has just ended (ENOENT).
DIR* OpendirRefusingSomeTables(const char* path) {
  static const std::pair<std::string_view, int> kClosedTables[] = {
      {"/100/fd", EACCES}, {"/101/fd", EACCES}, {"/102/fd", ENOENT}};
  for (const auto& [ending, error] : kClosedTables) {
    if (std::string_view(path).ends_with(ending)) {
      errno = error;
      return nullptr;
    }
  }
  return opendir(path);
}

TEST(PosixFileGuardHoldersTest, CountsTheProcessesItCouldNotLookInto) {
  TempDir dir;
  dir.WriteFile(kFile, "records");
  // A process table of four processes besides "self": two of another user, one that has just
  // ended and one whose descriptors can be read (and hold nothing).
  for (const char* fds :
       {"proc/self/fd", "proc/100/fd", "proc/101/fd", "proc/102/fd", "proc/103/fd"}) {
    fs::create_directories(dir.Path(fds));
  }
  PosixSyscalls sys = RealPosixSyscalls();
  sys.opendir = OpendirRefusingSomeTables;
  const auto guard = MakePosixFileGuard(sys, dir.Path("proc"));
  const HoldersAnswer answer = guard->Holders(dir.Path(kFile));
  EXPECT_TRUE(answer.known) << answer.reason;
  EXPECT_TRUE(answer.holders.empty());
  EXPECT_EQ(answer.unseen, 2);
}

TEST(PosixFileGuardHoldersTest, WithoutAProcessTableCannotTellButStillFindsLocks) {
  TempDir dir;
  dir.WriteFile(kFile, "records");
  dir.MakeDirectory("proc");  // an empty mount point
  const auto guard = MakePosixFileGuard(RealPosixSyscalls(), dir.Path("proc"));
  const HoldersAnswer answer = guard->Holders(dir.Path(kFile));
  EXPECT_FALSE(answer.known);
  EXPECT_NE(answer.reason.find(dir.Path("proc")), std::string::npos) << answer.reason;
  EXPECT_TRUE(answer.holders.empty());

  HolderProcess child(dir.Path(kFile), "zf-unseen", Hold::kClassicLock);
  ASSERT_TRUE(child.ready());
  const HoldersAnswer locked = guard->Holders(dir.Path(kFile));
  EXPECT_FALSE(locked.known);
  ASSERT_EQ(locked.holders.size(), 1u);
  EXPECT_TRUE(Lists(locked, child.pid(), "", HoldKind::kLock));
}

TEST(PosixFileGuardLockTest, ASecondOpenCannotLockUntilTheFirstIsClosed) {
  TempDir dir;
  dir.WriteFile(kFile, "records");
  const auto guard = MakePosixFileGuard();
  const int first = open(dir.Path(kFile).c_str(), O_RDWR);
  const int second = open(dir.Path(kFile).c_str(), O_RDWR);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_TRUE(guard->LockWhole(first).ok());
  const GuardResult refused = guard->LockWhole(second);
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.message.find("locked"), std::string::npos) << refused.message;
  close(first);
  EXPECT_TRUE(guard->LockWhole(second).ok());
  close(second);
}

TEST(PosixFileGuardLockTest, RefusalNamesTheProcessHoldingTheLock) {
  TempDir dir;
  dir.WriteFile(kFile, "records");
  for (const Hold hold : {Hold::kClassicLock, Hold::kDescriptionLock}) {
    HolderProcess child(dir.Path(kFile), "zf-locker", hold);
    ASSERT_TRUE(child.ready());
    const auto guard = MakePosixFileGuard();
    const int fd = open(dir.Path(kFile).c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const GuardResult refused = guard->LockWhole(fd);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.message.find("zf-locker (pid " + std::to_string(child.pid()) + ")"),
              std::string::npos)
        << refused.message;
    close(fd);
  }
}

// How the scripted system calls of the backup misbehave; reset by each test.
struct Script {
  int clone_error = EOPNOTSUPP;    // the clone's failure; 0: the real clone
  int copy_range_error = 0;        // copy_file_range's failure; 0: the real one
  std::size_t accept = 0;          // bytes copied before the failure strikes
  int write_error = 0;             // pwrite's failure once `accept` bytes are through; 0: never
  bool corrupt = false;            // pwrite stores one byte wrong
  std::size_t most_per_write = 0;  // pwrite stores at most this many bytes a call; 0: no limit
  int fsync_error = 0;             // fsync's failure; 0: the real one
  int directory_fsync_error = 0;   // the failure of fsync on a directory alone; 0: the real one
  int allocate_error = 0;          // fallocate's failure; 0: the real one
  std::size_t through = 0;         // bytes copied so far
  int clones = 0;                  // clones that succeeded
  bool emulate_clone = false;      // the clone shares nothing but copies, as a clone would look
  // A clone or copy_file_range leaves the copy's bytes [wrong_from, wrong_from + wrong_count)
  // wrong (counted from the end when negative).
  long wrong_from = 0;
  std::size_t wrong_count = 0;
  // Reads through a descriptor that created a file see its last `stale_tail` bytes as zeros,
  // until it is closed.
  std::size_t stale_tail = 0;
  std::vector<int> writers = {};  // descriptors open that created their file
  uid_t euid = geteuid();         // who geteuid says this process is
  int owner_changes = 0;          // fchown calls
  bool interrupt = false;         // every other copy_file_range, pread and pwrite: EINTR
  int interrupted = 0;            // calls that failed with EINTR
  int transfers = 0;              // calls of copy_file_range, pread and pwrite
};
// Global because the system calls carry no argument through which a test could pass its wishes. It
// outlives each test, hence the resets.
Script script;

// True when the script has this transfer fail with EINTR, as a signal (a terminal resize, a
// timer) does to a call in progress.
bool Interrupted() {
  if (!script.interrupt || ++script.transfers % 2 == 0) return false;
  ++script.interrupted;
  errno = EINTR;
  return true;
}

// Spoils the bytes of the copy `to` that the script says and a fast copy has just written,
// [from, to_end), where the file copied from is `size` bytes long.
void SpoilFastCopy(int to, off_t from, off_t to_end, off_t size) {
  const off_t first = script.wrong_from < 0 ? size + script.wrong_from : script.wrong_from;
  const off_t begin = std::max(first, from);
  const off_t end = std::min<off_t>(first + static_cast<off_t>(script.wrong_count), to_end);
  for (off_t at = begin; at < end; ++at) {
    char byte = 0;
    ASSERT_EQ(pread(to, &byte, 1, at), 1);
    byte = static_cast<char>(byte ^ 0x5a);
    ASSERT_EQ(pwrite(to, &byte, 1, at), 1);
  }
}

// The size of open file `fd`.
off_t SizeOf(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 ? info.st_size : 0;
}

int ScriptedOpen(const char* path, int flags, mode_t mode) {
  const int fd = open(path, flags, mode);
  if (fd >= 0 && (flags & O_CREAT) != 0) script.writers.push_back(fd);
  return fd;
}
int ScriptedClose(int fd) {
  std::erase(script.writers, fd);
  return close(fd);
}
ssize_t ScriptedReadAt(int fd, void* data, size_t count, off_t at) {
  if (Interrupted()) return -1;
  const ssize_t got = pread(fd, data, count, at);
  struct stat info {};
  if (got <= 0 || script.stale_tail == 0 || std::ranges::count(script.writers, fd) == 0 ||
      fstat(fd, &info) != 0) {
    return got;
  }
  const off_t stale = info.st_size - static_cast<off_t>(script.stale_tail);
  for (off_t i = std::max(at, stale); i < at + got; ++i) static_cast<char*>(data)[i - at] = 0;
  return got;
}

int ScriptedClone(int destination, int source) {
  if (script.emulate_clone) {
    // What a reflink leaves behind: the destination holds the source's bytes, whole.
    char chunk[65536];
    off_t at = 0;
    for (ssize_t got; (got = pread(source, chunk, sizeof chunk, at)) > 0; at += got) {
      if (pwrite(destination, chunk, static_cast<size_t>(got), at) != got) return -1;
    }
    ++script.clones;
    SpoilFastCopy(destination, 0, at, at);
    return 0;
  }
  if (script.clone_error == 0) {
    const int rc = RealPosixSyscalls().clone(destination, source);
    if (rc == 0) ++script.clones;
    return rc;
  }
  errno = script.clone_error;
  return -1;
}
ssize_t ScriptedCopyRange(int from, off_t* from_at, int to, off_t* to_at, size_t count,
                          unsigned flags) {
  if (Interrupted()) return -1;
  if (script.copy_range_error != 0 && script.through >= script.accept) {
    errno = script.copy_range_error;
    return -1;
  }
  if (script.copy_range_error != 0) count = std::min(count, script.accept - script.through);
  const ssize_t moved = copy_file_range(from, from_at, to, to_at, count, flags);
  if (moved > 0) script.through += static_cast<std::size_t>(moved);
  if (moved > 0) SpoilFastCopy(to, *to_at - moved, *to_at, SizeOf(from));
  return moved;
}
ssize_t ScriptedWriteAt(int fd, const void* data, size_t count, off_t at) {
  if (Interrupted()) return -1;
  if (script.write_error != 0 && script.through >= script.accept) {
    errno = script.write_error;
    return -1;
  }
  if (script.write_error != 0) count = std::min(count, script.accept - script.through);
  if (script.most_per_write != 0) count = std::min(count, script.most_per_write);
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data),
                             static_cast<const uint8_t*>(data) + count);
  if (script.corrupt && at == 0 && count > 0) bytes[0] ^= 1;
  const ssize_t moved = pwrite(fd, bytes.data(), count, at);
  if (moved > 0) script.through += static_cast<std::size_t>(moved);
  return moved;
}
int ScriptedSync(int fd) {
  struct stat info {};
  const bool directory = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  const int error = directory && script.directory_fsync_error != 0 ? script.directory_fsync_error
                                                                   : script.fsync_error;
  if (error == 0) return fsync(fd);
  errno = error;
  return -1;
}
int ScriptedAllocate(int fd, int mode, off_t at, off_t count) {
  if (script.allocate_error == 0) return fallocate(fd, mode, at, count);
  errno = script.allocate_error;
  return -1;
}
uid_t ScriptedEffectiveUser() {
  return script.euid;
}
int ScriptedOwnerChange(int fd, uid_t owner, gid_t group) {
  ++script.owner_changes;
  return fchown(fd, owner, group);
}

PosixSyscalls ScriptedSyscalls() {
  PosixSyscalls sys = RealPosixSyscalls();
  sys.clone = ScriptedClone;
  sys.copy_range = ScriptedCopyRange;
  sys.pwrite = ScriptedWriteAt;
  sys.fsync = ScriptedSync;
  sys.open = ScriptedOpen;
  sys.close = ScriptedClose;
  sys.pread = ScriptedReadAt;
  sys.geteuid = ScriptedEffectiveUser;
  sys.fchown = ScriptedOwnerChange;
  sys.allocate = ScriptedAllocate;
  return sys;
}

// `count` bytes that differ from offset to offset.
std::string PatternBytes(std::size_t count) {
  std::string bytes(count, '\0');
  // The product alone would repeat every 256 bytes. The second term shifts the pattern every 251,
  // so byte 0 is 0 but byte 256 is 1, and a chunk stored at a wrong offset shows up in the
  // comparison.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) % 256);
  return bytes;
}

// The names in `path`, sorted.
std::vector<std::string> NamesIn(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fixed moment for backup names.
const auto kNow = std::chrono::system_clock::from_time_t(1798000000);

class PosixFileGuardBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default script refuses the clone with EOPNOTSUPP and leaves the rest real, so a test
    // that changes nothing goes through copy_file_range.
    script = Script{};
    dir.WriteFile(kFile, original);
  }

  // One backup of the user file through the scripted calls, copying `step` bytes at a time,
  // put under its name once made.
  BackupResult Backup(const std::string& backup_dir = "", std::size_t step = 4096) {
    const auto guard = MakePosixFileGuard(ScriptedSyscalls(), "/proc", step);
    guard->set_stop_check(stop);
    BackupResult made = guard->MakeBackup(
        dir.Path(kFile), backup_dir, kNow, "",
        [&](uint64_t done, uint64_t total) { reports.emplace_back(done, total); });
    if (!made.ok()) return made;
    const GuardResult published = guard->PublishFile(made.temporary_path, made.path);
    if (!published.ok()) return BackupFailure(published.message, published.error);
    return made;
  }

  TempDir dir;
  const std::string original = PatternBytes(70000);
  std::vector<std::pair<uint64_t, uint64_t>> reports;  // progress as told
  StopCheck stop;                                      // asked between two blocks
};

TEST_F(PosixFileGuardBackupTest, CopyIsByteIdenticalWhicheverWayItIsMade) {
  struct Case {
    const char* way;
    int copy_range_error;  // 0: copy_file_range; else read and write
    int allocate_error;    // 0: the room is reserved first; else the file system cannot
  };
  for (const Case c : {Case{"copy_file_range", 0, 0}, Case{"read and write", ENOSYS, 0},
                       Case{"without fallocate", 0, EOPNOTSUPP}}) {
    SCOPED_TRACE(c.way);
    reports.clear();
    script = Script{.copy_range_error = c.copy_range_error, .allocate_error = c.allocate_error};
    const BackupResult result = Backup();
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(fs::path(result.path).parent_path(), fs::path(dir.path()));
    EXPECT_TRUE(fs::path(result.path).filename().string().starts_with(std::string(kFile) + "."));
    EXPECT_TRUE(result.path.ends_with(".bak")) << result.path;
    EXPECT_EQ(dir.ReadFile(fs::path(result.path).filename().string()), original);
    EXPECT_EQ(dir.ReadFile(kFile), original);
    // Progress runs from 0 to twice the size, each step of copy and check told at once.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), std::make_pair(uint64_t{0}, uint64_t{2 * original.size()}));
    EXPECT_EQ(reports.back().first, reports.back().second);
    for (std::size_t i = 1; i < reports.size(); ++i) {
      EXPECT_GE(reports[i].first, reports[i - 1].first);
      EXPECT_LE(reports[i].first - reports[i - 1].first, 2 * 4096u);
    }
  }
}

// A signal during a transfer (a terminal resize, a timer) only makes the call again, on every
// way of copying and in the read back.
TEST_F(PosixFileGuardBackupTest, AnInterruptedTransferIsMadeAgain) {
  for (const int copy_range_error : {0, ENOSYS}) {
    SCOPED_TRACE(copy_range_error == 0 ? "copy_file_range" : "read and write");
    script = Script{.copy_range_error = copy_range_error, .interrupt = true};
    const BackupResult result = Backup();
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_GT(script.interrupted, 10);
    EXPECT_EQ(dir.ReadFile(fs::path(result.path).filename().string()), original);
    fs::remove(result.path);
  }
}

TEST_F(PosixFileGuardBackupTest, APiecedFileIsCopiedFromItsPiecesNamedAfterItself) {
  // A file of three pieces of the host file, out of their order there, one of a single byte.
  const std::vector<FilePiece> pieces = {{0, 50000, 10000}, {10000, 100, 8900}, {18900, 30000, 1}};
  const std::string wanted =
      original.substr(50000, 10000) + original.substr(100, 8900) + original.substr(30000, 1);
  struct Case {
    const char* way;
    int clone_error;       // 0: a clone would be made, were the whole file copied
    int copy_range_error;  // 0: copy_file_range; else read and write
  };
  for (const Case c : {Case{"copy_file_range", 0, 0}, Case{"read and write", 0, ENOSYS}}) {
    SCOPED_TRACE(c.way);
    script = Script{.clone_error = c.clone_error,
                    .copy_range_error = c.copy_range_error,
                    .emulate_clone = true};
    const auto guard = MakePosixFileGuard(ScriptedSyscalls(), "/proc", 4096);
    const BackupResult result =
        guard->MakeBackupOfPieces({dir.Path(kFile), "INNER.DAT", pieces}, "", kNow, "", {});
    ASSERT_TRUE(result.ok()) << result.message;
    ASSERT_TRUE(guard->PublishFile(result.temporary_path, result.path).ok());
    EXPECT_EQ(script.clones, 0);  // a clone would copy the whole host file
    EXPECT_EQ(fs::path(result.path).parent_path(), fs::path(dir.path()));
    EXPECT_TRUE(fs::path(result.path).filename().string().starts_with("INNER.DAT."));
    EXPECT_EQ(dir.ReadFile(fs::path(result.path).filename().string()), wanted);
    fs::remove(result.path);
  }
}

TEST_F(PosixFileGuardBackupTest, GoesToTheBackupDirectoryWhenGiven) {
  dir.MakeDirectory("saved");
  const BackupResult result = Backup(dir.Path("saved"));
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(fs::path(result.path).parent_path(), fs::path(dir.Path("saved")));
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{kFile, "saved"}));
}

TEST_F(PosixFileGuardBackupTest, NeverOverwritesAnExistingNameOrLink) {
  const BackupResult first = Backup();
  ASSERT_TRUE(first.ok()) << first.message;
  const std::string stem = first.path.substr(0, first.path.size() - 4);  // without ".bak"
  // The moment is the same as before, so the same name comes up again and the number has to set
  // the two apart.
  const BackupResult second = Backup();
  ASSERT_TRUE(second.ok()) << second.message;
  EXPECT_EQ(second.path, stem + "-2.bak");
  // The next two names are taken by a link to a file and by a link to nothing.
  dir.WriteFile("target", "keep");
  fs::create_symlink(dir.Path("target"), stem + "-3.bak");
  fs::create_symlink(dir.Path("missing"), stem + "-4.bak");
  fs::create_hard_link(dir.Path("target"), stem + "-5.bak");
  const BackupResult third = Backup();
  ASSERT_TRUE(third.ok()) << third.message;
  EXPECT_EQ(third.path, stem + "-6.bak");
  // Opening "-3" through its link or "-5" as a second name of the file would have overwritten this
  // text.
  EXPECT_EQ(dir.ReadFile("target"), "keep");
  // A create that follows links would have made this file through "-4".
  EXPECT_FALSE(dir.Exists("missing"));
  EXPECT_EQ(dir.ReadFile(fs::path(third.path).filename().string()), original);
}

TEST_F(PosixFileGuardBackupTest, AFailedCopyLeavesNothingBehind) {
  struct Case {
    const char* what;
    Script script;
    const char* text;  // part of the message
  };
  const Case cases[] = {
      {"disk full when the room is reserved",
       {.allocate_error = ENOSPC},
       "No space left on device"},
      {"disk full in copy_file_range",
       {.copy_range_error = ENOSPC, .accept = 20000},
       "No space left on device"},
      {"disk full in write",
       {.copy_range_error = EXDEV, .accept = 20000, .write_error = ENOSPC},
       "No space left on device"},
      {"copy read back differs", {.copy_range_error = ENOSYS, .corrupt = true}, "differs"},
      {"fsync fails", {.fsync_error = EIO}, "Input/output error"},
      // The backup's own flush succeeds; only its directory's fails, so the new name may
      // not survive a power loss.
      {"fsync of the directory fails", {.directory_fsync_error = EIO}, "cannot be flushed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script = c.script;
    const BackupResult result = Backup();
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.path.empty());
    EXPECT_NE(result.message.find(c.text), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(".bak"), std::string::npos) << result.message;
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{kFile});
    EXPECT_EQ(dir.ReadFile(kFile), original);
  }
}

// A stop at any moment of the copy or of its check ends the backup at the next block, with no
// copy left behind; each way of copying is stopped at every block until one runs to its end.
TEST_F(PosixFileGuardBackupTest, AStopAtAnyBlockEndsTheBackupAndLeavesNothingBehind) {
  struct Case {
    const char* way;
    Script script;
  };
  const Case cases[] = {
      {"copy_file_range", {}},
      {"read and write", {.copy_range_error = ENOSYS}},
      // The fast copy reads back wrong: made again the plain way, checked once all is written.
      {"made again",
       {.clone_error = 0, .emulate_clone = true, .wrong_from = -10, .wrong_count = 5}},
  };
  for (const Case& c : cases) {
    int stopped_at = 1;
    for (;; ++stopped_at) {
      SCOPED_TRACE(std::string(c.way) + ", stopped at check " + std::to_string(stopped_at));
      script = c.script;
      int checks = 0;
      stop = [&checks, stopped_at] { return ++checks >= stopped_at; };
      const BackupResult result = Backup();
      if (result.ok()) {
        EXPECT_FALSE(result.stopped);
        fs::remove(result.path);
        break;
      }
      EXPECT_TRUE(result.stopped) << result.message;
      EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{kFile});
      EXPECT_EQ(dir.ReadFile(kFile), original);
      ASSERT_LT(stopped_at, 100) << "the stop check is asked without end";
    }
    // 70000 bytes in blocks of 4096: a stop was taken at each of the copy's and check's blocks.
    EXPECT_GT(stopped_at, 18) << c.way;
  }
  stop = {};
}

TEST_F(PosixFileGuardBackupTest, ADirectoryWithoutRoomForANameGivesTheReason) {
  const BackupResult result = Backup(dir.Path("no-such-folder"));
  EXPECT_FALSE(result.ok());
  // The number is kept beside the text, so a caller can tell causes apart without reading the
  // message.
  EXPECT_EQ(result.error, ENOENT);
  EXPECT_NE(result.message.find("No such file or directory"), std::string::npos) << result.message;
}

// A fast copy that reads back wrong (as copy_file_range does on some FUSE-mounted disk images,
// in the last bytes) is made again by plain reads and writes into a fresh file; only when that
// is wrong too is the backup refused, with both attempts named.
TEST_F(PosixFileGuardBackupTest, AFastCopyThatReadsBackWrongIsMadeAgainThePlainWay) {
  struct Case {
    const char* what;
    Script script;
    const char* way;      // the fast way, as the messages name it
    const char* wrong;    // where the fast copy was found wrong
    bool plain_is_wrong;  // the reads and writes store a wrong byte too
  };
  const Case cases[] = {
      {"copy_file_range, last bytes",
       {.wrong_from = -508, .wrong_count = 508},
       "copy_file_range",
       "the backup read back differs from the file at byte 69492 of 70000",
       false},
      {"copy_file_range, one byte inside",
       {.wrong_from = 33333, .wrong_count = 1},
       "copy_file_range",
       "at byte 33333 of",
       false},
      {"clone, one byte inside",
       {.clone_error = 0, .emulate_clone = true, .wrong_from = 40000, .wrong_count = 1},
       "a clone of its blocks",
       "at byte 40000 of",
       false},
      {"copy_file_range, then the plain way wrong too",
       {.corrupt = true, .wrong_from = -508, .wrong_count = 508},
       "copy_file_range",
       "at byte 69492 of",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script = c.script;
    reports.clear();
    const BackupResult result = Backup();
    if (c.plain_is_wrong) {
      EXPECT_FALSE(result.ok());
      EXPECT_NE(result.message.find(std::string("made by ") + c.way + ", the backup read back " +
                                    "differs from the file " + c.wrong),
                std::string::npos)
          << result.message;
      EXPECT_NE(result.message.find("; made again by plain reads and writes, the backup read back "
                                    "differs from the file at byte 0 of 70000"),
                std::string::npos)
          << result.message;
      EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{kFile});
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(dir.ReadFile(fs::path(result.path).filename().string()), original);
    EXPECT_NE(result.note.find(std::string("by ") + c.way + " read back wrong on this file system"),
              std::string::npos)
        << result.note;
    EXPECT_NE(result.note.find(c.wrong), std::string::npos) << result.note;
    EXPECT_NE(result.note.find("made again by plain reads and writes and read back right"),
              std::string::npos)
        << result.note;
    EXPECT_EQ(NamesIn(dir.path()),
              (std::vector<std::string>{kFile, fs::path(result.path).filename().string()}));
    // The progress starts again from 0 for the second copy and ends at the whole.
    EXPECT_EQ(
        std::count(reports.begin(), reports.end(), std::make_pair(uint64_t{0}, uint64_t{140000})),
        2);
    EXPECT_EQ(reports.back(), std::make_pair(uint64_t{140000}, uint64_t{140000}));
    fs::remove(result.path);
  }
}

// A descriptor that wrote a file may see its last bytes stale until it is closed (as on some
// FUSE-mounted disk images); the check reads through one of its own and finds the copy right.
TEST_F(PosixFileGuardBackupTest, TheCopyIsReadBackThroughADescriptorOfItsOwn) {
  for (const int copy_range_error : {0, ENOSYS}) {
    SCOPED_TRACE(copy_range_error == 0 ? "copy_file_range" : "read and write");
    script = Script{.copy_range_error = copy_range_error, .stale_tail = 508};
    const BackupResult result = Backup();
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.note, "");
    EXPECT_EQ(dir.ReadFile(fs::path(result.path).filename().string()), original);
    fs::remove(result.path);
  }
}

// The backup has the file's permission bits wherever it goes, and its owner and group when
// the run may give them (root); a run that may not makes no try.
TEST_F(PosixFileGuardBackupTest, IsKeptLikeTheOriginal) {
  dir.MakeDirectory("saved");
  const mode_t old_mask = umask(022);
  for (const mode_t mode : {mode_t{0640}, mode_t{0666}, mode_t{0604}, mode_t{0400}}) {
    for (const bool elsewhere : {false, true}) {
      SCOPED_TRACE(std::to_string(mode) + (elsewhere ? " in --backup-dir" : " beside"));
      ASSERT_EQ(chmod(dir.Path(kFile).c_str(), mode), 0);
      const BackupResult result = Backup(elsewhere ? dir.Path("saved") : "");
      ASSERT_TRUE(result.ok()) << result.message;
      struct stat info {};
      ASSERT_EQ(stat(result.path.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, mode);
      fs::remove(result.path);
    }
  }
  umask(old_mask);
  ASSERT_EQ(chmod(dir.Path(kFile).c_str(), 0644), 0);
  // Not root: the copy stays the run's own, and no change of owner is tried.
  script.euid = 1000;
  const BackupResult own = Backup();
  ASSERT_TRUE(own.ok()) << own.message;
  EXPECT_EQ(script.owner_changes, 0);
  fs::remove(own.path);
  if (geteuid() != 0) GTEST_SKIP() << "the owner and group are given only by root";
  ASSERT_EQ(chown(dir.Path(kFile).c_str(), 4321, 8765), 0);
  for (const bool elsewhere : {false, true}) {
    SCOPED_TRACE(elsewhere ? "in --backup-dir" : "beside");
    script = Script{};
    const BackupResult result = Backup(elsewhere ? dir.Path("saved") : "");
    ASSERT_TRUE(result.ok()) << result.message;
    struct stat info {};
    ASSERT_EQ(stat(result.path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(script.owner_changes, 1);
  }
}

// Another new file (the plan beside a backup) is made like a model as the backup is, written
// whole, and flushed to disk with its directory.
TEST(PosixFileGuardNewFileTest, WritesTheWholeTextKeptLikeTheModel) {
  TempDir dir;
  dir.WriteFile(kFile, "records");
  const std::string text = "old 714\nnew 909\nexchanges 242 243\n";
  const mode_t old_mask = umask(022);
  for (const mode_t mode : {mode_t{0640}, mode_t{0666}, mode_t{0400}}) {
    SCOPED_TRACE(mode);
    // Each pwrite takes 5 bytes at most: the rest is written on to the end.
    script = Script{.most_per_write = 5};
    ASSERT_EQ(chmod(dir.Path(kFile).c_str(), mode), 0);
    const auto guard = MakePosixFileGuard(ScriptedSyscalls(), "/proc");
    const GuardResult made = guard->WriteNewFile(dir.Path("NEW.plan"), text, dir.Path(kFile));
    ASSERT_TRUE(made.ok()) << made.message;
    EXPECT_EQ(dir.ReadFile("NEW.plan"), text);
    struct stat info {};
    ASSERT_EQ(stat(dir.Path("NEW.plan").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(script.owner_changes, 0);
    ASSERT_TRUE(guard->RemoveFile(dir.Path("NEW.plan")).ok());
    EXPECT_FALSE(dir.Exists("NEW.plan"));
  }
  umask(old_mask);
  ASSERT_EQ(chmod(dir.Path(kFile).c_str(), 0644), 0);
  if (geteuid() != 0) GTEST_SKIP() << "the owner and group are given only by root";
  ASSERT_EQ(chown(dir.Path(kFile).c_str(), 4321, 8765), 0);
  script = Script{};
  const auto guard = MakePosixFileGuard(ScriptedSyscalls(), "/proc");
  ASSERT_TRUE(guard->WriteNewFile(dir.Path("NEW.plan"), text, dir.Path(kFile)).ok());
  struct stat info {};
  ASSERT_EQ(stat(dir.Path("NEW.plan").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 8765u);
  EXPECT_EQ(script.owner_changes, 1);
}

TEST(PosixFileGuardNewFileTest, AFailureLeavesNoNewFileBehind) {
  struct Case {
    const char* what;
    Script script;
    const char* model;  // the file the new one is kept like
    const char* text;   // part of the message
  };
  const Case cases[] = {
      {"disk full", {.accept = 5, .write_error = ENOSPC}, kFile, "cannot write "},
      {"fsync of the file fails", {.fsync_error = EIO}, kFile, "cannot flush "},
      // The file itself is on disk; only its directory's flush fails, so its name may not
      // survive a power loss.
      {"fsync of the directory fails",
       {.directory_fsync_error = EIO},
       kFile,
       "cannot be flushed to disk: Input/output error"},
      {"model missing", {}, "GONE.DAT", "GONE.DAT cannot be examined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.WriteFile(kFile, "records");
    script = c.script;
    const auto guard = MakePosixFileGuard(ScriptedSyscalls(), "/proc");
    const GuardResult made =
        guard->WriteNewFile(dir.Path("NEW.plan"), "old 714\nnew 909\n", dir.Path(c.model));
    EXPECT_FALSE(made.ok());
    EXPECT_NE(made.message.find(c.text), std::string::npos) << made.message;
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{kFile});
  }
  // A name that is taken is never written over.
  TempDir dir;
  dir.WriteFile(kFile, "records");
  dir.WriteFile("NEW.plan", "kept\n");
  script = Script{};
  const auto guard = MakePosixFileGuard(ScriptedSyscalls(), "/proc");
  const GuardResult taken = guard->WriteNewFile(dir.Path("NEW.plan"), "old 714\n", dir.Path(kFile));
  EXPECT_EQ(taken.error, EEXIST);
  EXPECT_NE(taken.message.find("to " + dir.Path("NEW.plan") + ": File exists"), std::string::npos)
      << taken.message;
  EXPECT_EQ(dir.ReadFile("NEW.plan"), "kept\n");
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{kFile, "NEW.plan"}));
}

// A clone that succeeds is the whole copy: nothing is copied after it, and the check still
// reads the copy back. ZONEFIX_CLONE_DIR may name a directory on a file system with reflink
// (XFS, btrfs) to use the real clone; elsewhere the clone call is played by the test.
TEST(PosixFileGuardCloneTest, ClonesWhereTheFileSystemOffersIt) {
  const char* where = std::getenv("ZONEFIX_CLONE_DIR");
  TempDir dir;
  const std::string path = (where != nullptr ? std::string(where) : dir.path()) + "/" + kFile;
  const std::string original = PatternBytes(300000);
  {
    std::ofstream out(path, std::ios::binary);
    out << original;
  }
  script = Script{.clone_error = 0,
                  .copy_range_error = EIO,
                  .write_error = EIO,
                  .emulate_clone = where == nullptr};
  const auto guard = MakePosixFileGuard(ScriptedSyscalls(), "/proc");
  const BackupResult result = guard->MakeBackup(path, "", kNow, "", nullptr);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(script.clones, 1);
  ASSERT_TRUE(guard->PublishFile(result.temporary_path, result.path).ok());
  std::ifstream in(result.path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original);
  fs::remove(result.path);
  fs::remove(path);
}

// What the writability check is told by the host, and every open it makes.
struct AccessScript {
  bool read_only_volume = false;
  int access_error = 0;  // faccessat's errno; 0 lets it answer
  int flags = 0;         // the file's inode flags
};
AccessScript access_script;
std::vector<int> access_opens;  // the flags of every open the check made

int AccessScriptedOpen(const char* path, int flags, mode_t mode) {
  access_opens.push_back(flags);
  return open(path, flags, mode);
}
int AccessScriptedAccess(int dir, const char* path, int mode, int flags) {
  if (access_script.access_error == 0) return faccessat(dir, path, mode, flags);
  errno = access_script.access_error;
  return -1;
}
int AccessScriptedVolume(const char* path, struct statvfs* info) {
  const int got = statvfs(path, info);
  if (access_script.read_only_volume) info->f_flag |= ST_RDONLY;
  return got;
}
int AccessScriptedFlags(int, int* flags) {
  *flags = access_script.flags;
  return 0;
}

// The check answers as an open for writing would, and never opens anything for writing.
TEST(PosixFileGuardAccessTest, AsksWithoutOpeningForWriting) {
  struct Case {
    const char* what;
    AccessScript script;
    bool writable;
    bool read_only_mount;
    const char* reason;
  };
  const Case cases[] = {
      {"writable", {}, true, false, ""},
      {"read-only volume", {.read_only_volume = true}, false, true, std::strerror(EROFS)},
      {"no right", {.access_error = EACCES}, false, false, std::strerror(EACCES)},
      {"immutable", {.access_error = EPERM}, false, false, std::strerror(EPERM)},
      {"append-only", {.flags = FS_APPEND_FL}, false, false, std::strerror(EPERM)},
  };
  TempDir dir;
  dir.WriteFile(kFile, "records");
  PosixSyscalls sys = RealPosixSyscalls();
  sys.open = AccessScriptedOpen;
  sys.faccessat = AccessScriptedAccess;
  sys.statvfs = AccessScriptedVolume;
  sys.get_flags = AccessScriptedFlags;
  const auto guard = MakePosixFileGuard(sys, "/proc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    access_script = c.script;
    access_opens.clear();
    const FileAccess access = guard->Access(dir.Path(kFile));
    EXPECT_TRUE(access.disk_file);
    EXPECT_TRUE(access.write_bit);
    EXPECT_EQ(access.writable, c.writable);
    EXPECT_EQ(access.read_only_mount, c.read_only_mount);
    EXPECT_EQ(access.reason, c.reason);
    EXPECT_LT(access.free_bytes, UINT64_MAX);
    for (const int flags : access_opens) EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
  }
  // A directory is asked whether files can be made in it, also without an open.
  access_script = {.access_error = EACCES};
  access_opens.clear();
  const FileAccess folder = guard->Access(dir.path());
  EXPECT_TRUE(folder.directory);
  EXPECT_FALSE(folder.writable);
  EXPECT_TRUE(access_opens.empty());
}

TEST(PosixFileGuardSyncTest, FailureCarriesTheHostText) {
  const auto guard = MakePosixFileGuard();
  TempDir dir;
  dir.WriteFile(kFile, "records");
  const int fd = open(dir.Path(kFile).c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(guard->Sync(fd).ok());
  close(fd);
  const GuardResult closed = guard->Sync(fd);
  EXPECT_EQ(closed.error, EBADF);
  EXPECT_NE(closed.message.find(std::strerror(EBADF)), std::string::npos) << closed.message;
}

}  // namespace
}  // namespace zonefix::platform
