// The Windows file guard on a real (Wine) disk: a verified backup beside the file that never
// overwrites, a new file beside it, a whole-file lock another open of the file meets, a flush,
// another program's open found by an open that shares nothing, and the writability check.
#include "platform/files/windows_file_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/files/windows_api.h"
#include "platform/files/windows_file_system.h"

namespace zonefix::platform {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps Windows from translating line ends, so two results compare byte for byte. A
// path that cannot be opened gives an empty string.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class WindowsFileGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs side by side out of each other's folder. What an
    // earlier process with the same id left there is removed first.
    dir_ = fs::temp_directory_path() /
           ("zonefix-guard-" + std::to_string(::GetCurrentProcessId()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    fs::create_directories(dir_);
    // The file has 3000 + 3 = 3003 bytes, and the progress total in the backup test depends on
    // that size. The temporary stream closes at the end of the statement, so the bytes are written
    // before a test body starts.
    std::ofstream(dir_ / "ALLUSERS.DAT", std::ios::binary) << std::string(3000, 'u') << "end";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  WindowsFileSystem files_;
  const std::unique_ptr<FileGuard> guard_ = MakeWindowsFileGuard(files_);
};

// 2026-03-04 05:06:07 local time.
std::chrono::system_clock::time_point When() {
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 stand for March 2026.
  local.tm_year = 126;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 7;
  // With -1, mktime works out daylight saving itself. A fixed value could move the hour, and with
  // it the stamp expected in the backup's name.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

TEST_F(WindowsFileGuardTest, BackupsAreVerifiedCopiesUnderFreshNames) {
  std::vector<std::pair<uint64_t, uint64_t>> told;
  const auto progress = [&told](uint64_t done, uint64_t total) { told.push_back({done, total}); };
  const BackupResult first =
      guard_->MakeBackup(Path("ALLUSERS.DAT"), "", When(), "before-update", progress);
  ASSERT_TRUE(first.ok()) << first.message;
  // Made under a temporary name, it takes its own only when put in place.
  EXPECT_EQ(first.path, Path("ALLUSERS.DAT.20260304-050607.before-update.bak"));
  EXPECT_EQ(first.temporary_path, first.path + ".tmp");
  EXPECT_FALSE(fs::exists(first.path));
  ASSERT_TRUE(guard_->PublishFile(first.temporary_path, first.path).ok());
  EXPECT_FALSE(fs::exists(first.temporary_path));
  EXPECT_EQ(ReadWhole(first.path), ReadWhole(dir_ / "ALLUSERS.DAT"));
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), (std::pair<uint64_t, uint64_t>{6006, 6006}));  // copied, then checked

  // The name is taken: the next copy gets "-2", the first stays as it was.
  std::ofstream(first.path, std::ios::binary | std::ios::trunc) << "kept";
  const BackupResult second =
      guard_->MakeBackup(Path("ALLUSERS.DAT"), "", When(), "before-update", {});
  ASSERT_TRUE(second.ok()) << second.message;
  EXPECT_EQ(second.path, Path("ALLUSERS.DAT.20260304-050607-2.before-update.bak"));
  // Put in place, it never takes a name that another file has taken meanwhile.
  std::ofstream(second.path, std::ios::binary) << "taken";
  EXPECT_FALSE(guard_->PublishFile(second.temporary_path, second.path).ok());
  EXPECT_EQ(ReadWhole(second.path), "taken");
  EXPECT_FALSE(fs::exists(second.temporary_path));
  EXPECT_EQ(ReadWhole(first.path), "kept");

  // Into another folder; a missing file or folder fails and leaves nothing behind.
  fs::create_directory(dir_ / "backups");
  const BackupResult elsewhere =
      guard_->MakeBackup(Path("ALLUSERS.DAT"), Path("backups"), When(), "", {});
  ASSERT_TRUE(elsewhere.ok()) << elsewhere.message;
  EXPECT_EQ(fs::path(elsewhere.path).parent_path(), dir_ / "backups");
  EXPECT_FALSE(guard_->MakeBackup(Path("NONE.DAT"), "", When(), "", {}).ok());
  const BackupResult nowhere =
      guard_->MakeBackup(Path("ALLUSERS.DAT"), Path("none"), When(), "", {});
  EXPECT_FALSE(nowhere.ok());
  EXPECT_NE(nowhere.message.find("cannot be created"), std::string::npos) << nowhere.message;
}

TEST_F(WindowsFileGuardTest, AWholeFileLockIsMetByAnotherOpen) {
  const HostResult mine = files_.Open(Path("ALLUSERS.DAT"), HostAccess::kReadWrite);
  ASSERT_TRUE(mine.ok());
  ASSERT_TRUE(guard_->LockWhole(static_cast<int>(mine.value)).ok());
  EXPECT_TRUE(guard_->Sync(static_cast<int>(mine.value)).ok());

  WindowsFileSystem others;
  const std::unique_ptr<FileGuard> other_guard = MakeWindowsFileGuard(others);
  const HostResult theirs = others.Open(Path("ALLUSERS.DAT"), HostAccess::kReadWrite);
  ASSERT_TRUE(theirs.ok());
  const GuardResult refused = other_guard->LockWhole(static_cast<int>(theirs.value));
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.message, "the file is locked by another process or another open of it");

  files_.Close(static_cast<int>(mine.value));
  EXPECT_TRUE(other_guard->LockWhole(static_cast<int>(theirs.value)).ok());  // released with it
  EXPECT_FALSE(guard_->LockWhole(99).ok());
  EXPECT_FALSE(guard_->Sync(99).ok());
}

// The plan beside a backup: a new file written whole, never over a name that is taken, and
// removed again on request.
TEST_F(WindowsFileGuardTest, ANewFileIsWrittenWholeAndNeverOverAnother) {
  const std::string text = "old 714\nnew 909\nexchanges 242\n";
  const GuardResult made = guard_->WriteNewFile(Path("NEW.plan"), text, Path("ALLUSERS.DAT"));
  ASSERT_TRUE(made.ok()) << made.message;
  EXPECT_EQ(ReadWhole(dir_ / "NEW.plan"), text);
  const GuardResult taken = guard_->WriteNewFile(Path("NEW.plan"), "other", Path("ALLUSERS.DAT"));
  EXPECT_FALSE(taken.ok());
  EXPECT_NE(taken.message.find("cannot rename "), std::string::npos) << taken.message;
  EXPECT_EQ(ReadWhole(dir_ / "NEW.plan"), text);
  EXPECT_FALSE(fs::exists(dir_ / "NEW.plan.tmp"));
  // A replacement takes the old one's place whole.
  ASSERT_TRUE(guard_->RewriteFile(Path("NEW.plan"), "replaced").ok());
  EXPECT_EQ(ReadWhole(dir_ / "NEW.plan"), "replaced");
  EXPECT_FALSE(fs::exists(dir_ / "NEW.plan.tmp"));
  ASSERT_TRUE(guard_->RemoveFile(Path("NEW.plan")).ok());
  EXPECT_FALSE(fs::exists(dir_ / "NEW.plan"));
  EXPECT_FALSE(guard_->RemoveFile(Path("NEW.plan")).ok());
}

// Another program that holds the file open without write sharing makes it no read-only
// file: that is the in-use check's to name.
TEST_F(WindowsFileGuardTest, AnotherProgramsOpenIsNoReadOnlyFile) {
  const std::wstring path = fs::path(Path("ALLUSERS.DAT")).wstring();
  HANDLE holder = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const FileAccess held = guard_->Access(Path("ALLUSERS.DAT"));
  EXPECT_TRUE(held.writable) << held.reason;
  EXPECT_TRUE(held.write_bit);
  EXPECT_FALSE(held.read_only_mount);
  EXPECT_EQ(held.reason, "");
  // The open for writing is what meets the holder.
  const HostResult open = files_.Open(Path("ALLUSERS.DAT"), HostAccess::kReadWrite);
  EXPECT_FALSE(open.ok());
  EXPECT_EQ(open.native_error, static_cast<int>(ERROR_SHARING_VIOLATION));
  ::CloseHandle(holder);
}

// Another open of the file, whatever sharing it allows, is found by an open that shares
// nothing; once it is closed, nobody holds the file. The Restart Manager, asked then, lists
// this process only (Wine's lists none), so the holder stays unnamed.
TEST_F(WindowsFileGuardTest, AnotherOpenIsFoundByAnOpenThatSharesNothing) {
  EXPECT_TRUE(guard_->Holders(Path("ALLUSERS.DAT")).known);
  EXPECT_TRUE(guard_->Holders(Path("ALLUSERS.DAT")).holders.empty());
  WindowsFileSystem others;
  const HostResult theirs = others.Open(Path("ALLUSERS.DAT"), HostAccess::kRead);
  ASSERT_TRUE(theirs.ok());
  const HoldersAnswer held = guard_->Holders(Path("ALLUSERS.DAT"));
  EXPECT_TRUE(held.known);
  ASSERT_EQ(held.holders.size(), 1u);
  EXPECT_EQ(held.holders[0].how, HoldKind::kOpen);
  EXPECT_EQ(DescribeHolder(held.holders[0]), "another program");
  others.Close(static_cast<int>(theirs.value));
  EXPECT_TRUE(guard_->Holders(Path("ALLUSERS.DAT")).holders.empty());
  EXPECT_FALSE(guard_->Holders(Path("NONE.DAT")).known);
}

// The writability check opens nothing for writing: a read-only file is told by its
// attribute, and the file can be written again once the attribute is gone.
TEST_F(WindowsFileGuardTest, AReadOnlyFileIsToldWithoutAnOpenForWriting) {
  EXPECT_TRUE(guard_->Access(Path("ALLUSERS.DAT")).writable);
  const std::wstring path = fs::path(Path("ALLUSERS.DAT")).wstring();
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  const FileAccess read_only = guard_->Access(Path("ALLUSERS.DAT"));
  EXPECT_FALSE(read_only.writable);
  EXPECT_FALSE(read_only.write_bit);
  EXPECT_FALSE(read_only.reason.empty());
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(guard_->Access(Path("ALLUSERS.DAT")).writable);
  EXPECT_TRUE(guard_->Access(dir_.string()).directory);
  EXPECT_LT(guard_->Access(dir_.string()).free_bytes, UINT64_MAX);
}

}  // namespace
}  // namespace zonefix::platform
