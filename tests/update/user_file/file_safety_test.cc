// The guard wired into whole runs in-process: the in-use refusal and --force, the lock taken
// by the DOS open, the backup before the first write, and the commit before the end.
#include "update/user_file/file_safety.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "dos/dos_machine.h"
#include "platform/host.h"
#include "record/split_plan.h"
#include "state/text.h"
#include "support/board_fixture.h"
#include "support/fake_file_guard.h"
#include "support/recording_output.h"
#include "support/run_end_doubles.h"
#include "support/user_file_builder.h"
#include "update/report/run_summary.h"
#include "update/user_file/backup_chain.h"

namespace zonefix {
namespace {

using platform::HoldKind;
using testing::BoardFixture;
using testing::HostCall;
using testing::SummaryLines;
using testing::UserFileBuilder;

// Two users, the first of whom moves.
std::string TwoUsers() {
  UserFileBuilder users(128);
  users.Add({.name = "ANN LEE", .city = "Riverside", .voice = "714-242-1234"})
      .Add({.name = "BOB ROSS", .city = "Los Angeles", .voice = "213-555-0100"});
  return users.Bytes();
}

// A board whose host has the scripted guard and keeps what goes to standard error.
struct GuardedBoard {
  GuardedBoard() {
    board.WriteBoard(TwoUsers());
    board.state().host->guard = &guard;
    board.state().host->errors = &errors;
    board.dos.machine().set_file_guard(&guard);
    guard.files = &board.dos.fs;
    board.console.keyboard.Type('Y');
  }
  // Row `row` of the screen as the run left it.
  std::string Row(int row) { return BoardFixture::RowOf(board.screen().Cells(), row); }
  // Whether any write reached the host file system.
  bool Wrote() const { return board.dos.fs.Count(HostCall::kWrite) > 0; }
  // Standard error after the line that names the user file before the prompt, which must
  // come first.
  std::string AfterPlace() const {
    const std::string said = errors.All();
    const std::string place =
        "zonefix: ALLUSERS.DAT is " + board.dos.temp.Path(BoardFixture::kUserFile) + " (";
    EXPECT_TRUE(said.starts_with(place)) << said;
    return said.substr(std::min(said.find('\n') + 1, said.size()));
  }

  BoardFixture board;
  testing::FakeFileGuard guard;
  testing::RecordingOutput errors;
};

struct InUseCase {
  const char* name;
  HoldKind how;
  bool force;
  bool dry_run;
  bool refused;        // the run ends with status 1 and nothing written
  const char* advice;  // the end of the holder's line on standard error
};

// A case as a test's label shows it: its name, the same in every run.
void PrintTo(const InUseCase& c, std::ostream* out) {
  *out << c.name;
}

class InUseTest : public ::testing::TestWithParam<InUseCase> {};

TEST_P(InUseTest, RefusesOrGoesOnAsForceAllows) {
  const InUseCase& c = GetParam();
  GuardedBoard run;
  run.guard.holders_answer.holders = {{4242, "boardemu", c.how}};
  run.board.state().options.force = c.force;
  run.board.state().options.dry_run = c.dry_run;
  const int status = run.board.Run();

  const std::string held = c.how == HoldKind::kLock ? "locked by" : "open in";
  EXPECT_EQ(run.errors.writes.at(0),
            "zonefix: ALLUSERS.DAT is " + held + " boardemu (pid 4242); " + c.advice + "\n");
  // Asked before the prompt and, when the run goes on, once more after the answer.
  EXPECT_EQ(run.guard.holders_calls.size(), c.refused ? 1u : 2u);
  EXPECT_NE(run.guard.holders_calls[0].find("WC30/DATA/ALLUSERS.DAT"), std::string::npos);
  EXPECT_EQ(run.errors.All().find("boardemu", run.errors.writes.at(0).size()), std::string::npos);
  if (c.refused) {
    EXPECT_EQ(status, 1);
    EXPECT_NE(run.Row(13).find("ALLUSERS.DAT IS IN USE -- nothing done."), std::string::npos);
    EXPECT_TRUE(run.guard.backup_calls.empty());
    EXPECT_FALSE(run.Wrote());
    EXPECT_EQ(run.board.Users(), TwoUsers());
  } else {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.board.Users() != TwoUsers(), !c.dry_run);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Holders, InUseTest,
    ::testing::Values(InUseCase{"Open", HoldKind::kOpen, false, false, true,
                                "stop the board first, or give --force"},
                      InUseCase{"OpenForced", HoldKind::kOpen, true, false, false,
                                "--force given: going on past this open"},
                      InUseCase{"Locked", HoldKind::kLock, false, false, true,
                                "stop the board first, or give --force"},
                      InUseCase{"LockedForced", HoldKind::kLock, true, false, true,
                                "--force does not go past a lock: stop the board first"},
                      InUseCase{"LockedForcedDryRun", HoldKind::kLock, true, true, false,
                                "--force given: going on past this lock, as a dry run writes "
                                "nothing"},
                      InUseCase{"OpenDryRun", HoldKind::kOpen, false, true, true,
                                "stop the board first, or give --force"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GuardedRunTest, AFileThatCannotBeWrittenIsRefusedBeforeThePrompt) {
  struct Case {
    const char* what;
    bool writable;
    bool read_only_mount;
    bool write_bit;
    const char* reason;
    bool force;
    bool dry_run;
    int status;
    const char* said;    // after "zonefix: C:\WC30\DATA\ALLUSERS.DAT (HOST)"
    const char* screen;  // the refusal's line on the screen, when refused
  };
  constexpr const char* kReadOnly = "ALLUSERS.DAT IS READ-ONLY -- nothing done.";
  constexpr const char* kCannotWrite = "ALLUSERS.DAT CANNOT BE WRITTEN -- nothing done.";
  const Case cases[] = {
      {"read-only mount", false, true, true, "Read-only file system", false, false, 1,
       " cannot be written: Read-only file system (--force does not go past a read-only file "
       "system); nothing written",
       kReadOnly},
      {"read-only mount, forced", false, true, true, "Read-only file system", true, false, 1,
       " cannot be written: Read-only file system (--force does not go past a read-only file "
       "system); nothing written",
       kReadOnly},
      {"no permission", false, false, false, "Permission denied", true, false, 1,
       " cannot be written: Permission denied; nothing written", kReadOnly},
      {"no permission, dry run", false, false, false, "Permission denied", false, true, 0,
       " cannot be written: Permission denied; a real run would be refused", ""},
      // A write bit is set, but this process has no right to write, or a flag forbids it.
      {"another's file", false, false, true, "Permission denied", false, false, 1,
       " cannot be written: Permission denied; nothing written", kCannotWrite},
      {"immutable", false, false, true, "Operation not permitted", true, false, 1,
       " cannot be written: Operation not permitted; nothing written", kCannotWrite},
      {"no write bit", true, false, false, "", false, false, 1,
       " has no write permission set; make it writable, or give --force to write it all the "
       "same; nothing written",
       kReadOnly},
      {"no write bit, forced", true, false, false, "", true, false, 0,
       " has no write permission set; --force given: going on past the missing permission, as "
       "this process may write the file all the same",
       ""},
      {"no write bit, dry run", true, false, false, "", false, true, 0,
       " has no write permission set; a real run would be refused without --force", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuardedBoard run;
    run.guard.access_answer = {.writable = c.writable,
                               .read_only_mount = c.read_only_mount,
                               .write_bit = c.write_bit,
                               .reason = c.reason};
    run.board.state().options.force = c.force;
    run.board.state().options.dry_run = c.dry_run;
    EXPECT_EQ(run.board.Run(), c.status);
    const std::string host = run.board.dos.temp.Path(BoardFixture::kUserFile);
    ASSERT_GE(run.errors.writes.size(), 1u);
    EXPECT_EQ(run.errors.writes[0],
              "zonefix: C:\\WC30\\DATA\\ALLUSERS.DAT (" + host + ")" + c.said + "\n");
    if (c.status == 1) {
      EXPECT_NE(run.Row(13).find(c.screen), std::string::npos) << run.Row(13);
      EXPECT_EQ(run.Row(13).find(c.screen == kReadOnly ? kCannotWrite : kReadOnly),
                std::string::npos);
      // Refused before the in-use check and the prompt: nothing locked, copied or written.
      EXPECT_EQ(run.guard.calls, std::vector<std::string>{"Access"});
      EXPECT_FALSE(run.Wrote());
      EXPECT_EQ(run.board.Users(), TwoUsers());
    } else {
      EXPECT_EQ(run.board.Users() != TwoUsers(), !c.dry_run);
    }
  }
}

// The directory the backup goes to is checked before the prompt: one that cannot be written or
// has no room for the copy refuses the run, pointing to --backup-dir.
TEST(GuardedRunTest, ABackupThatCannotBeMadeIsRefusedBeforeThePrompt) {
  struct Case {
    const char* what;
    bool writable;
    uint64_t free_bytes;
    const char* backup_dir;
    bool dry_run;
    int status;
    std::string said;  // DIR stands for the directory checked
  };
  const Case cases[] = {
      {"not writable", false, UINT64_MAX, "", false, 1,
       "the backup of ALLUSERS.DAT cannot be made in DIR: Permission denied; give --backup-dir "
       "DIR to make it elsewhere; nothing written"},
      {"no room", true, 100, "", false, 1,
       "the backup of ALLUSERS.DAT does not fit in DIR: 100 bytes free, 4096 needed; give "
       "--backup-dir DIR to make it elsewhere; nothing written"},
      {"no room in --backup-dir", true, 100, "/elsewhere", false, 1,
       "the backup of ALLUSERS.DAT does not fit in DIR: 100 bytes free, 4096 needed; give "
       "--backup-dir DIR to make it elsewhere; nothing written"},
      {"no room, dry run", true, 100, "", true, 0,
       "the backup of ALLUSERS.DAT does not fit in DIR: 100 bytes free, 4096 needed; a real run "
       "would be refused"},
      {"room", true, 4096, "", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuardedBoard run;
    const std::string file = run.board.dos.temp.Path(BoardFixture::kUserFile);
    const std::string folder =
        *c.backup_dir != '\0' ? c.backup_dir : file.substr(0, file.find_last_of('/'));
    run.board.state().options.backup_dir = c.backup_dir;
    run.board.state().options.dry_run = c.dry_run;
    run.guard.access_for = [&](const std::string& path) {
      platform::FileAccess access;
      if (path == file) access.size = 4096;
      if (path == folder) {
        access.directory = true;
        access.writable = c.writable;
        access.reason = c.writable ? "" : "Permission denied";
        access.free_bytes = c.free_bytes;
      }
      return access;
    };
    EXPECT_EQ(run.board.Run(), c.status);
    std::string said = c.said;
    if (const std::size_t at = said.find("DIR"); at != std::string::npos)
      said.replace(at, 3, folder);
    // Said before the line that names the user file at the prompt.
    const std::string all = run.errors.All();
    EXPECT_EQ(all.substr(0, all.find("zonefix: ALLUSERS.DAT is ")),
              said.empty() ? "" : "zonefix: " + said + "\n");
    if (c.status == 1) {
      EXPECT_NE(run.Row(13).find("NO BACKUP OF ALLUSERS.DAT CAN BE MADE -- nothing done."),
                std::string::npos);
      EXPECT_EQ(run.guard.calls,
                (std::vector<std::string>{"Access", "Holders", "Access", "Access"}));
      EXPECT_FALSE(run.Wrote());
    }
  }
  // --no-backup makes none, and so asks nothing of a directory.
  GuardedBoard skipped;
  skipped.board.state().options.no_backup = true;
  skipped.guard.access_answer.free_bytes = 0;
  skipped.guard.access_answer.size = 4096;
  EXPECT_EQ(skipped.board.Run(), 0);
}

TEST(GuardedRunTest, ADeviceIsRefusedAsNotADiskFileBeforeTheInUseCheck) {
  for (const bool dry_run : {false, true}) {
    GuardedBoard run;
    run.guard.access_answer.disk_file = false;
    // Every daemon has /dev/null open: the holders are never asked.
    run.guard.holders_answer.holders = {{1, "daemon"}};
    run.board.state().options.dry_run = dry_run;
    EXPECT_EQ(run.board.Run(), 1);
    EXPECT_NE(run.Row(13).find("ALLUSERS.DAT is not a disk file -- nothing done."),
              std::string::npos);
    EXPECT_EQ(run.guard.calls, std::vector<std::string>{"Access"});
    EXPECT_EQ(run.errors.All(),
              "zonefix: C:\\WC30\\DATA\\ALLUSERS.DAT (" +
                  run.board.dos.temp.Path(BoardFixture::kUserFile) +
                  ") is a device, pipe or socket, not a disk file; nothing written\n");
  }
}

TEST(GuardedRunTest, CannotTellIsSaidOnceAndTheRunGoesOn) {
  GuardedBoard run;
  run.guard.holders_answer.known = false;
  run.guard.holders_answer.reason = "no process table at /proc";
  EXPECT_EQ(run.board.Run(), 0);
  ASSERT_GE(run.errors.writes.size(), 2u);
  EXPECT_EQ(run.errors.writes[1],
            "zonefix: cannot tell whether another program has ALLUSERS.DAT open (no process "
            "table at /proc); going on\n");
  EXPECT_EQ(run.AfterPlace().find("cannot tell", 20), std::string::npos);
  // Only a run that goes on to write is told: not a cancel, nor a dry run.
  for (const bool dry_run : {false, true}) {
    GuardedBoard quiet;
    quiet.guard.holders_answer = run.guard.holders_answer;
    quiet.board.state().options.dry_run = dry_run;
    if (!dry_run) quiet.board.console.keyboard.script.front().key.character = 'n';
    quiet.board.Run();
    EXPECT_EQ(quiet.AfterPlace(), "") << (dry_run ? "dry run" : "cancel");
  }
}

// A board that opens the file while the prompt waits is refused after the answer, before
// anything is locked, copied or written.
TEST(GuardedRunTest, AHolderThatCameWhileThePromptWaitedIsRefusedAfterTheAnswer) {
  GuardedBoard run;
  run.guard.on_holders = [&run] {
    if (run.guard.holders_calls.size() == 2)
      run.guard.holders_answer.holders = {{4242, "boardemu"}};
  };
  EXPECT_EQ(run.board.Run(), 1);
  EXPECT_EQ(run.guard.calls,
            (std::vector<std::string>{"Access", "Holders", "Access", "Access", "Holders"}));
  EXPECT_FALSE(run.Wrote());
  EXPECT_EQ(run.board.Users(), TwoUsers());
  EXPECT_NE(run.Row(13).find("ALLUSERS.DAT IS IN USE -- nothing done."), std::string::npos);
  EXPECT_EQ(run.AfterPlace(),
            "zonefix: ALLUSERS.DAT is open in boardemu (pid 4242); stop the board first, or give "
            "--force\n");
}

TEST(GuardedRunTest, UpdateLocksBacksUpThenWritesThenCommits) {
  GuardedBoard run;
  run.board.state().options.backup_dir = "/elsewhere";
  EXPECT_EQ(run.board.Run(), 0);
  // The backup is made under a temporary name, its plan written, the backup put in place; the
  // records follow, then the flush, then the mark of a run that went to its end. The in-use
  // check is made again after the answer, before the lock.
  EXPECT_EQ(run.guard.calls,
            (std::vector<std::string>{"Access", "Holders", "Access", "Access", "Holders",
                                      "LockWhole", "MakeBackup", "WriteNewFile", "PublishFile",
                                      "Sync", "RewriteFile"}));
  const std::string user_file = run.guard.holders_calls.at(0);
  ASSERT_EQ(run.guard.backup_calls.size(), 1u);
  EXPECT_EQ(run.guard.backup_calls[0].host_path, user_file);
  EXPECT_EQ(run.guard.backup_calls[0].backup_dir, "/elsewhere");
  EXPECT_EQ(run.board.state().BackupPath, user_file + ".bak");
  // The plan goes beside the backup, kept like the user file.
  ASSERT_EQ(run.guard.write_new_calls.size(), 1u);
  EXPECT_EQ(run.guard.write_new_calls[0].host_path, user_file + ".bak.plan");
  EXPECT_EQ(run.guard.write_new_calls[0].model_path, user_file);
  EXPECT_EQ(run.AfterPlace(), "");
  // The lock is taken on the descriptor the user file was opened with, and flushed through it.
  ASSERT_EQ(run.guard.lock_calls.size(), 1u);
  EXPECT_EQ(run.guard.sync_calls, std::vector<int>{run.guard.lock_calls[0]});
  EXPECT_NE(BoardFixture::RowOf(run.board.LastPresented(platform::PresentReason::kBeforePause), 23)
                .find("Telephone Area Codes Updated"),
            std::string::npos);
}

// Users 1 and 2 stay, user 3 moves: the backup is made when record 3 is about to be written,
// with nothing written before it.
std::string ThirdUserMoves() {
  UserFileBuilder users(128);
  users.Add({.name = "BOB ROSS", .voice = "213-555-0100"})
      .Add({.name = "CY DOE", .voice = "909-242-0000"})
      .Add({.name = "ANN LEE", .voice = "714-242-1234"});
  return users.Bytes();
}

TEST(GuardedRunTest, TheBackupIsMadeJustBeforeTheFirstWrite) {
  GuardedBoard run;
  run.board.WriteBoard(ThirdUserMoves());
  int record_at_backup = -1;
  int writes_before_backup = -1;
  run.guard.on_backup = [&] {
    record_at_backup = run.board.state().RecordNumber;
    writes_before_backup = run.board.dos.fs.Count(HostCall::kWrite);
  };
  EXPECT_EQ(run.board.Run(), 0);
  EXPECT_EQ(record_at_backup, 3);
  EXPECT_EQ(writes_before_backup, 0);
  EXPECT_EQ(run.board.state().RecordsFixed, 1);
  EXPECT_EQ(run.board.state().BackupDue, FALSE);
  EXPECT_NE(
      SummaryLines(run.board.state(), run.board.run.plan.rule).find("\nthe file as it was is in "),
      std::string::npos);
}

TEST(GuardedRunTest, ARunThatWritesNothingMakesNoBackupAndSaysSo) {
  UserFileBuilder users(128);
  users.Add({.name = "BOB ROSS", .voice = "213-555-0100"})
      .Add({.name = "ANN LEE", .voice = "909-242-1234"});  // moved by an earlier run
  GuardedBoard run;
  run.board.WriteBoard(users.Bytes());
  EXPECT_EQ(run.board.Run(), 0);
  EXPECT_EQ(run.board.Users(), users.Bytes());
  EXPECT_EQ(run.guard.calls, (std::vector<std::string>{"Access", "Holders", "Access", "Access",
                                                       "Holders", "LockWhole", "Sync"}));
  EXPECT_EQ(run.board.state().BackupPath, "");
  EXPECT_EQ(SummaryLines(run.board.state(), run.board.run.plan.rule),
            "2 records read, 0 rewritten in C:\\WC30\\DATA\\ALLUSERS.DAT\nno backup made: "
            "nothing was rewritten");
  EXPECT_EQ(run.AfterPlace(), "");
}

TEST(GuardedRunTest, DryRunAndNoBackupMakeNoBackup) {
  GuardedBoard dry;
  dry.board.state().options.dry_run = true;
  EXPECT_EQ(dry.board.Run(), 0);
  // Read-only: no lock.
  EXPECT_EQ(dry.guard.calls,
            (std::vector<std::string>{"Access", "Holders", "Access", "Access", "Holders"}));
  EXPECT_EQ(dry.AfterPlace(), "");

  GuardedBoard skipped;
  skipped.board.state().options.no_backup = true;
  EXPECT_EQ(skipped.board.Run(), 0);
  EXPECT_TRUE(skipped.guard.backup_calls.empty());
  EXPECT_EQ(skipped.AfterPlace(),
            "zonefix: --no-backup given: no backup of ALLUSERS.DAT is made\n");
  EXPECT_NE(skipped.board.Users(), TwoUsers());
}

// A stop during the backup ends the run there: no record written, no plan beside a backup
// that was given up, the stop on the screen and in the summary.
TEST(GuardedRunTest, AStopDuringTheBackupEndsTheRunBeforeAnyWrite) {
  GuardedBoard run;
  run.board.WriteBoard(ThirdUserMoves());
  run.guard.backup_size = uint64_t{64} << 20;  // large enough to show its progress
  run.guard.on_backup = [&run] { run.board.console.stop.pending = 2; };
  EXPECT_EQ(run.board.Run(), 128 + 2);
  EXPECT_FALSE(run.Wrote());
  EXPECT_EQ(run.board.Users(), ThirdUserMoves());
  EXPECT_TRUE(run.guard.write_new_calls.empty());
  EXPECT_EQ(run.board.state().BackupPath, "");
  EXPECT_NE(run.Row(23).find("Backing up ALLUSERS.DAT: stopped -- nothing written"),
            std::string::npos)
      << run.Row(23);
  EXPECT_EQ(SummaryLines(run.board.state()),
            "stopped by signal 2 after 3 records read, 0 rewritten\n"
            "no backup made: nothing was rewritten");
}

TEST(GuardedRunTest, FailedBackupEndsWithNothingWritten) {
  GuardedBoard run;
  run.board.WriteBoard(ThirdUserMoves());
  run.guard.backup_answer.message = "cannot write the backup: No space left on device";
  run.guard.backup_answer.error = ENOSPC;
  EXPECT_EQ(run.board.Run(), 1);
  EXPECT_EQ(run.board.Users(), ThirdUserMoves());
  EXPECT_FALSE(run.Wrote());
  EXPECT_TRUE(run.guard.sync_calls.empty());
  EXPECT_TRUE(run.guard.write_new_calls.empty());
  // The records read before it were shown; the refusal leaves only itself in the band.
  EXPECT_EQ(run.board.state().RecordsRead, 3);
  EXPECT_EQ(run.board.state().RecordsFixed, 0);
  for (int row = 11; row <= 23; ++row) {
    const std::string text = run.Row(row);
    if (row == 13) {
      EXPECT_NE(text.find("BACKUP OF ALLUSERS.DAT FAILED -- nothing done."), std::string::npos);
    } else {
      // Columns 2 to 78, inside the frame.
      EXPECT_EQ(text.substr(1, 77).find_first_not_of(' '), std::string::npos)
          << "row " << row << ": " << text;
    }
  }
  EXPECT_EQ(run.AfterPlace(),
            "zonefix: cannot back up ALLUSERS.DAT: cannot write the backup: No space left on "
            "device; nothing written\n");
  // The summary names the failed backup, and no backup to undo with.
  EXPECT_EQ(SummaryLines(run.board.state(), run.board.run.plan.rule),
            "backup of C:\\WC30\\DATA\\ALLUSERS.DAT failed; nothing written");
}

TEST(GuardedRunTest, TheBackupsNoteIsSaidOnStandardError) {
  GuardedBoard run;
  run.guard.backup_answer.note = "the fast copy came out wrong; made again";
  EXPECT_EQ(run.board.Run(), 0);
  EXPECT_NE(run.board.Users(), TwoUsers());
  EXPECT_EQ(run.AfterPlace(), "zonefix: the fast copy came out wrong; made again\n");
}

TEST(GuardedRunTest, RefusedLockAtTheOpenIsTheInUseRefusal) {
  // Another run took the lock between the check and the open.
  GuardedBoard run;
  run.guard.lock_answer.message = "locked";
  run.guard.lock_answer.error = EAGAIN;
  EXPECT_EQ(run.board.Run(), 1);
  EXPECT_EQ(run.board.Users(), TwoUsers());
  EXPECT_TRUE(run.guard.backup_calls.empty());
  EXPECT_NE(run.Row(13).find("ALLUSERS.DAT IS IN USE -- nothing done."), std::string::npos);
  EXPECT_EQ(run.AfterPlace(),
            "zonefix: ALLUSERS.DAT is locked by another process; stop the board first\n");
  EXPECT_EQ(run.board.state().FileHandle, 0);
}

TEST(GuardedRunTest, FailedCommitIsAServiceError) {
  GuardedBoard run;
  run.guard.sync_answer.message = "fsync: Input/output error";
  run.guard.sync_answer.error = EIO;
  EXPECT_EQ(run.board.Run(), 4);
  EXPECT_NE(run.Row(22).find("ECode error:"), std::string::npos);
  EXPECT_EQ(run.Row(23).find("Telephone Area Codes Updated"), std::string::npos);
}

TEST(GuardedRunTest, LargeBackupShowsItsProgress) {
  GuardedBoard run;
  run.guard.backup_size = uint64_t{1} << 30;
  EXPECT_EQ(run.board.Run(), 0);
  std::vector<std::string> shown;
  for (const auto& frame : run.board.screen().recorder.presented) {
    const std::string row = BoardFixture::RowOf(frame.cells, 23);
    if (row.find("Backing up") != std::string::npos) shown.push_back(row);
  }
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("Backing up ALLUSERS.DAT: 0%"), std::string::npos);
  EXPECT_NE(shown[1].find("Backing up ALLUSERS.DAT: 100%"), std::string::npos);
}

TEST(BackupPlanTest, EveryBackupHasThePlanInForceBesideIt) {
  SplitPlan made_up;
  made_up.old_area_code = "714";
  made_up.new_area_code = "951";
  made_up.moved.set(242);  // ANN LEE's exchange
  for (const SplitPlan* plan : std::vector<const SplitPlan*>{nullptr, &made_up}) {
    GuardedBoard run;
    if (plan != nullptr) run.board.run.plan = *plan;
    EXPECT_EQ(run.board.Run(), 0);
    const std::string beside = std::string(BoardFixture::kUserFile) + ".bak.plan";
    EXPECT_EQ(run.board.dos.temp.ReadFile(beside),
              FormatPlan(plan ? *plan : BuiltInPlan()) +
                  "\n# Backup made before: update\n# Backup of: " +
                  run.board.dos.temp.Path(BoardFixture::kUserFile) + "\n# Run: finished\n");
    EXPECT_EQ(BackupPlanPath(run.board.state().BackupPath), run.board.dos.temp.Path(beside));
  }
}

TEST(BackupPlanTest, APlanFileThatCannotBeMadeIsAFailedBackup) {
  const std::string backup = std::string(BoardFixture::kUserFile) + ".bak.tmp";
  GuardedBoard run;
  // The guard's backup is a temporary file of its own, removed again when its plan cannot be
  // written.
  run.board.dos.temp.WriteFile(backup, TwoUsers());
  run.guard.write_new_answer = {"cannot create PLAN: File exists", EEXIST};
  EXPECT_EQ(run.board.Run(), 1);
  EXPECT_EQ(run.board.Users(), TwoUsers());
  EXPECT_FALSE(run.Wrote());
  EXPECT_EQ(run.board.state().BackupPath, "");
  EXPECT_EQ(run.guard.remove_calls, std::vector<std::string>{run.board.dos.temp.Path(backup)});
  EXPECT_FALSE(run.board.dos.temp.Exists(backup));
  EXPECT_NE(run.Row(13).find("BACKUP OF ALLUSERS.DAT FAILED -- nothing done."), std::string::npos);
  EXPECT_EQ(run.AfterPlace(),
            "zonefix: cannot back up ALLUSERS.DAT: cannot create PLAN: File exists; nothing "
            "written\n");
}

}  // namespace
}  // namespace zonefix
