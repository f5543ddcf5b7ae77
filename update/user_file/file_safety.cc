#include "update/user_file/file_safety.h"

#include <chrono>

#include "dos/dos_machine.h"
#include "errors/run_end.h"
#include "platform/console/output_sink.h"
#include "platform/console/screen.h"
#include "platform/files/file_guard.h"
#include "platform/host.h"
#include "screen/message_rows.h"
#include "state/program_line.h"
#include "update/plan/exchange_table.h"
#include "update/working_screen/working_screen.h"

namespace zonefix {

namespace {

constexpr int16_t kProgressRow = kBandLastRow;
// Files of at least this many bytes show how far their backup has got.
constexpr uint64_t kShownBackupSize = uint64_t{16} << 20;

// The host path of UserFilePath; empty when it does not resolve.
std::string UserFileHostPath(ProgramState& state, dos::DosMachine& dos) {
  return dos.HostPath(state.UserFilePath).value_or("");
}

// The DOS path and, when it resolves, the host path of UserFilePath, as messages name them.
std::string NamedUserFile(ProgramState& state, dos::DosMachine& dos) {
  const std::string host_path = UserFileHostPath(state, dos);
  const std::string dos_path = Utf8FromCp437(state.UserFilePath);
  return host_path.empty() ? dos_path : dos_path + " (" + host_path + ")";
}

// Whether --force lets the run go on past `holder`: past one that has the file open, and
// past one that locks it only when this run writes nothing.
bool ForcedPast(const ProgramState& state, const platform::FileHolder& holder) {
  if (!state.options.force) return false;
  return holder.how == platform::HoldKind::kOpen || state.options.dry_run;
}

// The line naming `holder`, with what the operator can do about it; `refused` tells whether
// any holder stops the run.
std::string HolderLine(const ProgramState& state, const platform::FileHolder& holder,
                       bool refused) {
  const bool lock = holder.how == platform::HoldKind::kLock;
  const std::string line = UserFileName(state) + (lock ? " is locked by " : " is open in ") +
                           platform::DescribeHolder(holder) + "; ";
  if (!state.options.force) return line + "stop the board first, or give --force";
  if (!ForcedPast(state, holder))
    return line + "--force does not go past a lock: stop the board first";
  if (refused) return line + "--force would go past this open, but a lock stops the run";
  if (lock) return line + "--force given: going on past this lock, as a dry run writes nothing";
  return line + "--force given: going on past this open";
}

// Tells the percentage of a backup on the progress row when it changes.
class BackupProgressRow {
 public:
  explicit BackupProgressRow(ProgramState& state) : state_(state) {}

  void Show(uint64_t done, uint64_t total) {
    if (total < 2 * kShownBackupSize) return;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == shown_) return;
    shown_ = percent;
    ShowMessageOnRow(state_, kProgressRow,
                     "Backing up " + UserFileName(state_) + ": " + std::to_string(percent) + "%");
    state_.host->screen->Present(platform::PresentReason::kProgress);
  }
  // Blanks the row again once something was shown on it.
  void Clear() {
    if (shown_ >= 0) ClearBand(state_, kProgressRow, kProgressRow);
  }

 private:
  ProgramState& state_;
  int shown_ = -1;  // the percentage on the row; -1 before the first
};

}  // namespace

std::string BackupPlanPath(const std::string& backup_path) {
  return backup_path + ".plan";
}

std::string UserFileName(const ProgramState& state) {
  const std::size_t slash = state.UserFilePath.find_last_of("\\:");
  return slash == Text::npos ? state.UserFilePath : state.UserFilePath.substr(slash + 1);
}

void RefuseIfUserFileInUse(ProgramState& state, dos::DosMachine& dos) {
  if (state.host->guard == nullptr) return;
  const platform::HoldersAnswer answer = state.host->guard->Holders(UserFileHostPath(state, dos));
  if (!answer.known) {
    SayOnErrorStream(state, "cannot tell whether another program has " + UserFileName(state) +
                                " open (" + answer.reason + "); going on");
  }
  if (answer.unseen > 0) {
    SayOnErrorStream(state, "could not check " + std::to_string(answer.unseen) +
                                (answer.unseen == 1 ? " process" : " processes") +
                                " of other users; run as root to see them");
  }
  bool refused = false;
  for (const platform::FileHolder& holder : answer.holders) {
    refused = refused || !ForcedPast(state, holder);
  }
  for (const platform::FileHolder& holder : answer.holders) {
    SayOnErrorStream(state, HolderLine(state, holder, refused));
  }
  if (refused) RefuseRun(state, RunEnd::kInUse);
}

void RefuseIfUserFileUnusable(ProgramState& state, dos::DosMachine& dos) {
  if (state.host->guard == nullptr) return;
  const platform::FileAccess access = state.host->guard->Access(UserFileHostPath(state, dos));
  if (access.directory) return;  // the open refuses it, and says why
  if (!access.disk_file) {
    SayOnErrorStream(state, NamedUserFile(state, dos) +
                                " is a device, pipe or socket, not a disk file; nothing written");
    RefuseRun(state, RunEnd::kNotDiskFile);
  }
  // A dry run only reads: it says how a real run would end and goes on.
  const bool dry_run = state.options.dry_run;
  if (!access.writable) {
    std::string line = NamedUserFile(state, dos) + " cannot be written: " + access.reason;
    if (access.read_only_mount) line += " (--force does not go past a read-only file system)";
    SayOnErrorStream(state,
                     line + (dry_run ? "; a real run would be refused" : "; nothing written"));
    if (!dry_run) RefuseRun(state, RunEnd::kReadOnly);
    return;
  }
  if (access.write_bit) return;
  const std::string line = NamedUserFile(state, dos) + " has no write permission set";
  if (dry_run) {
    SayOnErrorStream(state, line + "; a real run would be refused without --force");
  } else if (state.options.force) {
    SayOnErrorStream(state, line +
                                "; --force given: going on past the missing permission, as "
                                "this process may write the file all the same");
  } else {
    SayOnErrorStream(state, line +
                                "; make it writable, or give --force to write it all the "
                                "same; nothing written");
    RefuseRun(state, RunEnd::kReadOnly);
  }
}

void CheckUserFileBeforePrompt(ProgramState& state, dos::DosMachine& dos) {
  RefuseIfUserFileUnusable(state, dos);
  RefuseIfUserFileInUse(state, dos);
}

void RefuseUserFileInUse(ProgramState& state, dos::DosMachine& dos) {
  bool named = false;
  if (state.host->guard != nullptr) {
    for (const platform::FileHolder& holder :
         state.host->guard->Holders(UserFileHostPath(state, dos)).holders) {
      SayOnErrorStream(state, HolderLine(state, holder, true));
      named = true;
    }
  }
  if (!named) {
    SayOnErrorStream(state,
                     UserFileName(state) + " is locked by another process; stop the board first");
  }
  RefuseRun(state, RunEnd::kInUse);
}

void PrepareBackup(ProgramState& state) {
  state.BackupDue = FALSE;
  if (state.options.dry_run || state.host->guard == nullptr) return;
  if (state.options.no_backup) {
    SayOnErrorStream(state, "--no-backup given: no backup of " + UserFileName(state) + " is made");
    return;
  }
  state.BackupDue = TRUE;
}

void BackUpUserFile(ProgramState& state, dos::DosMachine& dos, const SplitPlan& plan) {
  if (state.BackupDue != TRUE) return;
  state.BackupDue = FALSE;
  BackupProgressRow row(state);
  const std::string user_file = UserFileHostPath(state, dos);
  // The backup's name carries the wall-clock time at which it was made.
  const platform::BackupResult backup = state.host->guard->MakeBackup(
      user_file, state.options.backup_dir, std::chrono::system_clock::now(),
      [&row](uint64_t done, uint64_t total) { row.Show(done, total); });
  row.Clear();
  // Every backup says which plan it was made under, so that an undo can hold to the same.
  std::string failure = backup.message;
  if (backup.ok()) {
    failure =
        state.host->guard->WriteNewFile(BackupPlanPath(backup.path), FormatPlan(plan), user_file)
            .message;
    if (!failure.empty()) state.host->guard->RemoveFile(backup.path);
  }
  if (!failure.empty()) {
    SayOnErrorStream(
        state, "cannot back up " + UserFileName(state) + ": " + failure + "; nothing written");
    RefuseRun(state, RunEnd::kBackupFailed);
  }
  // How the backup had to be made, when the operator should know (a fast copy gone wrong).
  if (!backup.note.empty()) SayOnErrorStream(state, backup.note);
  // Kept for the run's closing words and for records of the backup beside it; standard
  // error stays quiet on a run that goes well.
  state.BackupPath = backup.path;
}

}  // namespace zonefix
