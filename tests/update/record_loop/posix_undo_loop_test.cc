// The undo in-process over the real file guard: backups made by an update, then put back
// exactly, after changes by the board and after a torn write, refused for a file of other
// records or a backup with nothing to put back; and a backup whose plan cannot be flushed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/files/posix_file_guard.h"
#include "platform/files/posix_file_system.h"
#include "platform/host.h"
#include "record/split_plan.h"
#include "state/text.h"
#include "support/board_fixture.h"
#include "support/recording_output.h"
#include "support/temp_dir.h"
#include "support/user_file_builder.h"
#include "update/record_loop/undo_loop.h"
#include "update/report/report.h"
#include "update/user_file/backup_chain.h"
#include "update/user_file/file_safety.h"
#include "update/user_file/undo_backup.h"

namespace zonefix {
namespace {

using testing::BoardFixture;
using testing::UserFileBuilder;

// The whole content of host file `path`; empty when it cannot be read.
std::string ContentOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Four users: the first, third (its data phone only) and fourth move, the second does not.
UserFileBuilder FourUsers(uint16_t length = 128) {
  UserFileBuilder users(length);
  users.Add({.name = "ANN LEE", .city = "Riverside", .voice = "714-242-1234"})
      .Add({.name = "BOB ROSS", .city = "Los Angeles", .voice = "213-555-0100"})
      .Add({.name = "CY DOE", .city = "Ontario", .voice = "714-241-1234", .data = "714-989-0000"})
      .Add({.name = "DI FAY", .city = "Chino", .data = "714-590-1111"});
  return users;
}

// Whole runs, update or undo, one after another on one user file, each on a new board with
// the real guard; the backups go to a directory of their own.
class GuardedRuns {
 public:
  explicit GuardedRuns(std::string users) : users_(std::move(users)) {}

  // Runs an update answering Y; its status.
  int Update() { return Run(""); }
  // Runs an undo from `backup`, with a report `report` in the backup directory when not
  // empty; its status.
  int Undo(const std::string& backup, const std::string& report = "") {
    return Run(backup, report);
  }

  const std::string& Users() const { return users_; }
  void WriteUsers(std::string bytes) { users_ = std::move(bytes); }
  // Standard error of the last run.
  const std::string& errors() const { return errors_; }
  // The backup the last run made.
  const std::string& backup() const { return backup_; }
  // The board of the last run.
  BoardFixture& board() { return *board_; }
  testing::TempDir& backups() { return backups_; }
  // Called on the next run's board just before that run starts.
  std::function<void(BoardFixture&)> before_run;
  // The system calls of the guard.
  platform::PosixSyscalls syscalls = platform::RealPosixSyscalls();

 private:
  int Run(const std::string& undo_path, const std::string& report = "") {
    // The real guard works on real files.
    board_ = std::make_unique<BoardFixture>(testing::Storage::kDisk);
    board_->WriteBoard(users_);
    ProgramState& state = board_->state();
    const auto guard = platform::MakePosixFileGuard(syscalls, "/proc");
    testing::RecordingOutput errors;
    state.host->guard = guard.get();
    state.host->errors = &errors;
    board_->dos.machine().set_file_guard(guard.get());
    state.options.backup_dir = backups_.path();
    std::string problem;
    if (!undo_path.empty()) {
      board_->run.undo = UndoBackup::Open(board_->dos.fs, undo_path, problem);
      EXPECT_NE(board_->run.undo, nullptr) << problem;
    }
    if (!report.empty()) {
      board_->run.report = UpdateReport::Create(board_->dos.fs, backups_.Path(report), problem);
    }
    board_->console.keyboard.Type('Y');
    if (before_run) std::exchange(before_run, nullptr)(*board_);
    const int status = board_->Run();
    users_ = board_->Users();
    errors_ = errors.All();
    backup_ = state.BackupPath;
    return status;
  }

  testing::TempDir backups_;
  std::string users_;
  std::unique_ptr<BoardFixture> board_;
  std::string errors_;
  std::string backup_;
};

TEST(UndoLoopTest, PutsBackAFullRunByteForByteAndChangesNothingTheSecondTime) {
  const std::string original = FourUsers().Bytes();
  GuardedRuns runs(original);
  ASSERT_EQ(runs.Update(), 0);
  const std::string updated = runs.Users();
  ASSERT_NE(updated, original);
  const std::string backup = runs.backup();
  ASSERT_FALSE(backup.empty());

  ASSERT_EQ(runs.Undo(backup), 0);
  EXPECT_EQ(testing::FirstDifference(runs.Users(), original), "");
  EXPECT_EQ(runs.board().state().RecordsFixed, 3);
  EXPECT_NE(runs.errors().find("record 1 (ANN LEE): phones put back"), std::string::npos);
  // The counts add up to the screen's: 4 records read, 3 of them fixed.
  EXPECT_EQ(runs.board().state().RecordsRead, 4);
  EXPECT_NE(runs.errors().find("undo: of 4 records read, 3 put back, 0 left alone, 1 not changed "
                               "by the update; of 0 records not shown (passed over or without a "
                               "name), 0 put back, 0 left alone\n"),
            std::string::npos)
      << runs.errors();
  // The undo's own backup holds the file as the update left it.
  ASSERT_FALSE(runs.backup().empty());
  EXPECT_NE(runs.backup(), backup);

  // The backup holds the file as it is now: nothing to put back, nothing written, no backup.
  ASSERT_EQ(runs.Undo(backup), 1);
  EXPECT_EQ(runs.Users(), original);
  EXPECT_EQ(runs.board().state().RecordsFixed, 0);
  EXPECT_TRUE(runs.backup().empty());
  EXPECT_NE(runs.errors().find("record 1 (ANN LEE): left alone: phones already as in the backup"),
            std::string::npos);
  EXPECT_NE(runs.errors().find("zonefix: nothing to put back: " + backup +
                               " holds ALLUSERS.DAT as it is now\n"),
            std::string::npos)
      << runs.errors();
  EXPECT_NE(BoardFixture::RowOf(runs.board().screen().Cells(), 13)
                .find("NOTHING TO PUT BACK: ALLUSERS.DAT IS AS IN THE BACKUP -- nothing done."),
            std::string::npos);
}

// A backup of the file as the update left it (as a rerun that wrote nothing once made) has
// nothing to put back; one that differs from the file only where the update never wrote is
// undone as usual, writing nothing and making no backup.
TEST(UndoLoopTest, ABackupOfTheFileAsItIsHasNothingToPutBack) {
  const UserFileBuilder users = FourUsers();
  GuardedRuns runs(users.Bytes());
  ASSERT_EQ(runs.Update(), 0);
  const std::string updated = runs.Users();
  const std::string copy = runs.backups().Path("as-now.bak");
  std::ofstream(copy, std::ios::binary) << updated;
  runs.before_run = [](BoardFixture& board) { board.state().options.dry_run = true; };
  EXPECT_EQ(runs.Undo(copy), 1);
  EXPECT_EQ(
      runs.errors(),
      "zonefix: ALLUSERS.DAT is " + runs.board().dos.temp.Path(BoardFixture::kUserFile) +
          " (4 records)\n"
          "zonefix: undo: of 4 records read, 0 put back, 0 left alone, 4 not changed by the "
          "update; of 0 records not shown (passed over or without a name), 0 put back, 0 left "
          "alone\n"
          "zonefix: nothing to put back: " +
          copy + " holds ALLUSERS.DAT as it is now\n")
      << runs.errors();
  // The board changed BOB's city since, where the update never writes.
  std::string changed = updated;
  changed[users.Offset(2, 32)] ^= 0x20;
  runs.WriteUsers(changed);
  EXPECT_EQ(runs.Undo(copy), 0);
  EXPECT_EQ(runs.Users(), changed);
  EXPECT_TRUE(runs.backup().empty());
  EXPECT_EQ(runs.board().state().BackupDue, TRUE);
  // A backup as long as the file whose last record holds other bytes is no copy of it either.
  std::ofstream(copy, std::ios::binary) << updated.substr(0, updated.size() - 1) + "~";
  runs.WriteUsers(updated);
  EXPECT_EQ(runs.Undo(copy), 0);
  EXPECT_EQ(runs.Users(), updated);
  // A file that grew or shrank by a record since the backup, its common records as in the
  // backup, is not as in the backup: records were added or cut.
  std::ofstream(copy, std::ios::binary) << updated;
  for (const std::string& sized :
       {updated + updated.substr(updated.size() - 128), updated.substr(0, updated.size() - 128)}) {
    SCOPED_TRACE(sized.size());
    runs.WriteUsers(sized);
    runs.before_run = [](BoardFixture& board) { board.state().options.dry_run = true; };
    EXPECT_EQ(runs.Undo(copy), 0);
    EXPECT_EQ(runs.errors().find("nothing to put back"), std::string::npos) << runs.errors();
    EXPECT_EQ(runs.Users(), sized);
  }
}

// A record the update wrote only in part (a crash of the machine in its write) is put back
// whole and named as mended.
TEST(UndoLoopTest, MendsARecordTornByACrashInTheUpdatesWrite) {
  const UserFileBuilder users = FourUsers();
  const std::string original = users.Bytes();
  GuardedRuns runs(original);
  ASSERT_EQ(runs.Update(), 0);
  const std::string backup = runs.backup();
  // CY's record reached the disk up to the middle of its data phone's area code.
  std::string torn = runs.Users();
  const std::size_t cut = users.Offset(3, 95);
  torn.replace(cut, users.Offset(4, 1) - cut, original.substr(cut, users.Offset(4, 1) - cut));
  ASSERT_NE(torn.substr(users.Offset(3, 1), 128), original.substr(users.Offset(3, 1), 128));
  runs.WriteUsers(torn);
  ASSERT_EQ(runs.Undo(backup, "undo.csv"), 0);
  EXPECT_EQ(testing::FirstDifference(runs.Users(), original), "");
  EXPECT_NE(runs.errors().find("record 3 (CY DOE): mended: torn write\n"), std::string::npos)
      << runs.errors();
  EXPECT_NE(runs.errors().find("undo: of 4 records read, 3 put back"), std::string::npos)
      << runs.errors();
  EXPECT_NE(runs.backups().ReadFile("undo.csv").find(",mended: torn write\r\n"), std::string::npos);
  EXPECT_EQ(runs.board().state().RecordsFixed, 3);
}

TEST(UndoLoopTest, LeavesRecordsTheBoardChangedAndListsThemInTheReport) {
  const UserFileBuilder users = FourUsers();
  const std::string original = users.Bytes();
  GuardedRuns runs(original);
  ASSERT_EQ(runs.Update(), 0);
  const std::string backup = runs.backup();

  // After the update the board edits ANN's phone, renames CY, and appends a user.
  std::string changed = runs.Users();
  changed.replace(users.Offset(1, 78), 14, PadOrCut("909-242-9999", 14));
  changed.replace(users.Offset(3, 6), 6, "CY ROE");
  UserFileBuilder appended = FourUsers();
  appended.Add({.name = "EV NEW", .voice = "909-242-5555"});
  const std::string newcomer = appended.Bytes().substr(users.Offset(5, 1));
  changed += newcomer;
  runs.WriteUsers(changed);
  ASSERT_EQ(runs.Undo(backup, "undo.csv"), 0);
  // Only DI's record goes back; every other byte stays as the board left it.
  std::string want = changed;
  want.replace(users.Offset(4, 1), 128, original.substr(users.Offset(4, 1), 128));
  EXPECT_EQ(testing::FirstDifference(runs.Users(), want), "");
  EXPECT_EQ(runs.board().state().RecordsFixed, 1);

  const std::string csv = runs.backups().ReadFile("undo.csv");
  EXPECT_EQ(csv.substr(0, UpdateReport::kHeader.size()), UpdateReport::kHeader);
  for (const char* line :
       {"1,ANN LEE,Riverside,909-242-9999,909-242-9999,,,left alone: phone changed since "
        "the update\r\n",
        "3,CY ROE,Ontario,714-241-1234,714-241-1234,909-989-0000,909-989-0000,left alone: "
        "name changed since the update\r\n",
        "4,DI FAY,Chino,,,909-590-1111,714-590-1111,phones put back\r\n",
        "5,EV NEW,,909-242-5555,909-242-5555,,,left alone: not in the backup\r\n"}) {
    EXPECT_NE(csv.find(line), std::string::npos) << line << "\nin\n" << csv;
  }
  EXPECT_NE(runs.errors().find("record 5 (EV NEW): left alone: not in the backup"),
            std::string::npos);
}

TEST(UndoLoopTest, TornWriteIsMendedAndEndsAsAServiceError) {
  GuardedRuns runs(FourUsers().Bytes());
  ASSERT_EQ(runs.Update(), 0);
  const std::string updated = runs.Users();
  // The first record put back reaches the file only in part before the disk fails.
  runs.before_run = [](BoardFixture& board) {
    board.state().options.no_backup = true;
    board.dos.fs.FailCall(testing::HostCall::kWrite, platform::HostError::kDeviceFault, 1, 80);
  };
  EXPECT_EQ(runs.Undo(runs.backup()), 4);
  EXPECT_EQ(testing::FirstDifference(runs.Users(), updated), "");
  EXPECT_NE(BoardFixture::RowOf(runs.board().screen().Cells(), 22).find("ECode error:"),
            std::string::npos);
}

// Flushes of directories the guard has asked for, and the one of them that fails with EIO (0:
// none).
int directory_flushes = 0;
int failing_directory_flush = 0;
int FlushFailingOneDirectory(int fd) {
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
      ++directory_flushes == failing_directory_flush) {
    errno = EIO;
    return -1;
  }
  return fsync(fd);
}

// The plan's name and then the backup's reach the disk only with a flush of their directory
// after each is renamed into place; when either flush fails, the backup fails: both files go
// and nothing is written.
TEST(BackupOnDiskTest, APlanWhoseDirectoryCannotBeFlushedFailsTheBackup) {
  const std::string original = FourUsers().Bytes();
  GuardedRuns runs(original);
  runs.syscalls.fsync = FlushFailingOneDirectory;
  for (const int failing : {1, 2}) {  // the plan's flush, then the backup's
    SCOPED_TRACE(failing);
    directory_flushes = 0;
    failing_directory_flush = failing;
    EXPECT_EQ(runs.Update(), 1);
    EXPECT_EQ(directory_flushes, failing);
    EXPECT_EQ(runs.Users(), original);
    EXPECT_TRUE(runs.backup().empty());
    EXPECT_NE(runs.errors().find(" cannot be flushed to disk: Input/output error; nothing written"),
              std::string::npos)
        << runs.errors();
    EXPECT_TRUE(std::filesystem::is_empty(runs.backups().path()));
  }
  // With every flush going through, the same run makes both.
  failing_directory_flush = 0;
  EXPECT_EQ(runs.Update(), 0);
  EXPECT_TRUE(ContentOf(BackupPlanPath(runs.backup())).starts_with(FormatPlan(BuiltInPlan())));
}

TEST(UndoLoopTest, RefusesAFileOfAnotherRecordLength) {
  GuardedRuns runs(FourUsers(128).Bytes());
  ASSERT_EQ(runs.Update(), 0);
  const std::string backup = runs.backup();
  const std::string other = FourUsers(160).Bytes();
  runs.WriteUsers(other);
  EXPECT_EQ(runs.Undo(backup), 1);
  EXPECT_EQ(runs.Users(), other);
  EXPECT_TRUE(runs.backup().empty());
  EXPECT_NE(runs.errors().find("has records of 128 bytes, ALLUSERS.DAT of 160; nothing written"),
            std::string::npos);
  EXPECT_NE(BoardFixture::RowOf(runs.board().screen().Cells(), 13)
                .find("BACKUP RECORD LENGTH DIFFERS -- nothing done."),
            std::string::npos);
}

TEST(UndoBackupTest, RefusesWhatIsNoUserFile) {
  testing::TempDir dir;
  dir.WriteFile("short.bak", "tiny");
  dir.WriteFile("zero.bak", std::string(64, '\0'));
  platform::PosixFileSystem files;
  std::string problem;
  for (const char* name : {"short.bak", "zero.bak"}) {
    EXPECT_EQ(UndoBackup::Open(files, dir.Path(name), problem), nullptr) << name;
    EXPECT_NE(problem.find("is no user file"), std::string::npos) << problem;
  }
  EXPECT_EQ(UndoBackup::Open(files, dir.Path("missing.bak"), problem), nullptr);
  EXPECT_NE(problem.find("cannot open backup"), std::string::npos) << problem;
}

// A made-up split of 714 moving only the given exchanges to 909.
SplitPlan MadeUpPlan(std::initializer_list<int> exchanges) {
  SplitPlan plan{"714", "909", {}};
  for (int exchange : exchanges) plan.moved.set(exchange);
  return plan;
}

TEST(BackupPlanCheckTest, HoldsAnUndoToThePlanItsBackupWasMadeUnder) {
  const std::string original = FourUsers().Bytes();
  // ANN's 242 and DI's 590 move; CY's 241 and 989 stay, as they would not under the built-in.
  const SplitPlan made_up = MadeUpPlan({242, 590});
  GuardedRuns runs(original);
  runs.before_run = [&](BoardFixture& board) { board.run.plan = made_up; };
  ASSERT_EQ(runs.Update(), 0);
  const std::string backup = runs.backup();
  const std::string beside = BackupPlanPath(backup);
  ASSERT_TRUE(ContentOf(beside).starts_with(FormatPlan(made_up)));

  platform::PosixFileSystem files;
  struct Case {
    const char* what;
    SplitPlan in_force;
    std::string in_force_path;
    bool refused;
    std::string line;
  };
  const std::string other_plan = backup +
                                 " was made under the plan 714 -> 909 (2 exchanges), not the plan "
                                 "in force, ";
  const std::string advice = "; give the same plan with --plan to undo it (--plan " + beside + ")";
  const Case cases[] = {
      {"same plan", made_up, "split.plan", false, ""},
      {"built in", BuiltInPlan(), "", true,
       other_plan + "714 -> 909 (210 exchanges, built in)" + advice},
      // As many exchanges, one of them another: the plans, not their sizes, are compared.
      {"other exchange", MadeUpPlan({242, 591}), "other.plan", true,
       other_plan + "714 -> 909 (2 exchanges, from other.plan)" + advice},
  };
  for (const Case& c : cases) {
    const BackupPlanCheck check = CheckBackupPlan(files, backup, c.in_force, c.in_force_path, {});
    EXPECT_EQ(check.refused, c.refused) << c.what;
    EXPECT_EQ(check.line, c.line) << c.what;
  }

  // The same plan in other words (a comment, another order of the lines) is the same plan.
  std::ofstream(beside, std::ios::trunc) << "# kept by hand\nexchanges 590 242\nnew 909\nold 714\n";
  EXPECT_FALSE(CheckBackupPlan(files, backup, made_up, "split.plan", {}).refused);
  // A plan file that is no plan refuses the undo with the reader's own message.
  std::ofstream(beside, std::ios::trunc) << "old 714\n";
  const BackupPlanCheck broken = CheckBackupPlan(files, backup, made_up, "split.plan", {});
  EXPECT_TRUE(broken.refused);
  EXPECT_EQ(broken.line.rfind(beside + ":", 0), 0u) << broken.line;

  // A backup copied by hand, without its plan file: refused unless the plan in force is to be
  // assumed, which the line says how to ask for.
  ASSERT_EQ(std::remove(beside.c_str()), 0);
  const std::string no_plan = backup + " has no " + beside +
                              " beside it to say which plan it was made under (a copy made by "
                              "hand has none); ";
  const BackupPlanCheck missing = CheckBackupPlan(files, backup, made_up, "split.plan", {});
  EXPECT_TRUE(missing.refused);
  EXPECT_EQ(missing.line, no_plan +
                              "nothing written: to undo it with the plan in force, 714 -> 909 (2 "
                              "exchanges, from split.plan), give --assume-plan (with --plan FILE "
                              "for another plan)");
  RunOptions assume;
  assume.assume_plan = true;
  const BackupPlanCheck assumed = CheckBackupPlan(files, backup, made_up, "split.plan", assume);
  EXPECT_FALSE(assumed.refused);
  EXPECT_EQ(assumed.line, no_plan +
                              "--assume-plan given: undoing with the plan in force, 714 -> 909 (2 "
                              "exchanges, from split.plan)");

  // The undo under the same plan puts the original back, and its own backup has its plan.
  runs.before_run = [&](BoardFixture& board) { board.run.plan = made_up; };
  ASSERT_EQ(runs.Undo(backup), 0);
  EXPECT_EQ(testing::FirstDifference(runs.Users(), original), "");
  ASSERT_NE(runs.backup(), backup);
  EXPECT_TRUE(ContentOf(BackupPlanPath(runs.backup())).starts_with(FormatPlan(made_up)));
}

// An update made under the any-form rule says so beside its backup, and the undo that takes
// the rule from there puts back what the positional rule would not have moved.
TEST(BackupPlanCheckTest, TheRuleComesFromThePlanBesideTheBackup) {
  UserFileBuilder users(128);
  users.Add({.name = "ANN LEE", .voice = "(714) 242-1234"})
      .Add({.name = "BOB ROSS", .voice = "714-242-0000", .data = "1-714-989-0000"})
      .Add({.name = "CY DOE", .voice = "7141242000"});
  const std::string original = users.Bytes();
  GuardedRuns runs(original);
  runs.before_run = [](BoardFixture& board) { board.run.plan.rule = MoveRule::kAnyForm; };
  ASSERT_EQ(runs.Update(), 0);
  const std::string backup = runs.backup();
  const std::string beside = BackupPlanPath(backup);
  ASSERT_NE(ContentOf(beside).find("\nrule any-form\n"), std::string::npos) << ContentOf(beside);
  const std::string updated = runs.Users();
  ASSERT_NE(testing::FirstDifference(updated, original), "");

  platform::PosixFileSystem files;
  SplitPlan any_form = BuiltInPlan();
  any_form.rule = MoveRule::kAnyForm;
  // Made under the built-in split: the rule in force does not refuse it, the file's counts.
  const BackupPlanCheck check = CheckBackupPlan(files, backup, BuiltInPlan(), "", {});
  EXPECT_FALSE(check.refused) << check.line;
  EXPECT_EQ(check.line, "");
  EXPECT_EQ(check.rule, MoveRule::kAnyForm);

  // Undone by the positional rule, the records moved in their own form are not the update's.
  runs.before_run = [](BoardFixture& board) { board.run.plan.rule = MoveRule::kPositional; };
  ASSERT_EQ(runs.Undo(backup), 0);
  EXPECT_NE(runs.errors().find("undo: of 3 records read, 0 put back, 2 left alone, 1 not "
                               "changed by the update"),
            std::string::npos)
      << runs.errors();
  EXPECT_EQ(runs.Users(), updated);
  runs.before_run = [&](BoardFixture& board) { board.run.plan.rule = MoveRule::kAnyForm; };
  ASSERT_EQ(runs.Undo(backup), 0);
  EXPECT_NE(runs.errors().find("undo: of 3 records read, 2 put back, 0 left alone, 1 not "
                               "changed by the update"),
            std::string::npos)
      << runs.errors();
  EXPECT_EQ(testing::FirstDifference(runs.Users(), original), "");

  // An old plan file without a rule line: positional. No plan file: the rule in force.
  std::ofstream(beside, std::ios::trunc) << FormatPlan(BuiltInPlan());
  EXPECT_EQ(CheckBackupPlan(files, backup, any_form, "", {}).rule, MoveRule::kPositional);
  ASSERT_EQ(std::remove(beside.c_str()), 0);
  EXPECT_EQ(CheckBackupPlan(files, backup, any_form, "", {}).rule, MoveRule::kAnyForm);
  EXPECT_EQ(CheckBackupPlan(files, backup, BuiltInPlan(), "", {}).rule, MoveRule::kPositional);
}

}  // namespace
}  // namespace zonefix
