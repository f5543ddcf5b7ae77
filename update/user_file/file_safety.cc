#include "update/user_file/file_safety.h"

#include <chrono>

#include "dos/dos_machine.h"
#include "errors/run_end.h"
#include "platform/console/output_sink.h"
#include "platform/console/screen.h"
#include "platform/console/stop_signal.h"
#include "platform/files/file_guard.h"
#include "platform/files/read_text_file.h"
#include "platform/host.h"
#include "record/split_plan.h"
#include "screen/message_rows.h"
#include "state/program_line.h"
#include "update/plan/exchange_table.h"
#include "update/plan/plan_file.h"
#include "update/user_file/backup_chain.h"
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

// What this run's backup is made before.
BackupKind KindOfRun(const ProgramState& state) {
  return state.options.undo_path.empty() ? BackupKind::kUpdate : BackupKind::kUndo;
}

// The plan file's text for this run's backup of `user_file`: `plan`, the plan in force, and
// the backup's facts, the run begun.
std::string BackupPlanText(const ProgramState& state, const SplitPlan& plan,
                           const std::string& user_file) {
  BackupFacts facts;
  facts.made_before = KindOfRun(state);
  facts.of = user_file;
  if (!state.FirstBackupPath.empty())
    facts.follows = HostFolderAndName(state.FirstBackupPath).second;
  facts.run_told = true;
  return FormatPlan(plan) + FormatBackupFacts(facts);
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
  // A file inside a disk image is held as its image is.
  const std::string held = state.UserFileImage.empty()
                               ? UserFileName(state)
                               : state.UserFileImage + " (holding " + UserFileName(state) + ")";
  const std::string line =
      held + (lock ? " is locked by " : " is open in ") + platform::DescribeHolder(holder) + "; ";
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
  // Says on the row that the backup was given up at a stop, and shows it at once.
  void ShowStopped() {
    ShowMessageOnRow(state_, kProgressRow,
                     "Backing up " + UserFileName(state_) + ": stopped -- nothing written");
    state_.host->screen->Present(platform::PresentReason::kProgress);
  }

 private:
  ProgramState& state_;
  int shown_ = -1;  // the percentage on the row; -1 before the first
};

}  // namespace

std::string UserFileName(const ProgramState& state) {
  const std::size_t slash = state.UserFilePath.find_last_of("\\:");
  return slash == Text::npos ? state.UserFilePath : state.UserFilePath.substr(slash + 1);
}

void RefuseIfUserFileInUse(ProgramState& state, dos::DosMachine& dos, InUseCheck when) {
  if (state.host->guard == nullptr) return;
  const platform::HoldersAnswer answer = state.host->guard->Holders(UserFileHostPath(state, dos));
  // Said once, and only to a run that is about to write: a cancel or a dry run needs no note.
  if (!answer.known && when == InUseCheck::kAfterAnswer && !state.options.dry_run) {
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
  // The holders --force goes past were named before the prompt.
  if (!refused && when == InUseCheck::kAfterAnswer) return;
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
    // The screen's line follows the reason: READ-ONLY only for a read-only file or volume.
    const bool read_only = access.read_only_mount || !access.write_bit;
    if (!dry_run) RefuseRun(state, read_only ? RunEnd::kReadOnly : RunEnd::kCannotWrite);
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

void RefuseIfBackupCannotBeMade(ProgramState& state, dos::DosMachine& dos) {
  if (state.host->guard == nullptr || state.options.no_backup) return;
  const std::string user_file = UserFileHostPath(state, dos);
  std::string folder = state.options.backup_dir;
  if (folder.empty()) {
    const std::size_t slash = user_file.find_last_of("/\\");
    if (slash == std::string::npos) return;
    folder = user_file.substr(0, slash == 0 ? 1 : slash);
  }
  platform::FileGuard& guard = *state.host->guard;
  const platform::FileAccess file = guard.Access(user_file);
  const platform::FileAccess directory = guard.Access(folder);
  std::string problem;
  if (!directory.writable) {
    problem = "the backup of " + UserFileName(state) + " cannot be made in " + folder + ": " +
              directory.reason;
  } else if (directory.free_bytes < file.size) {
    problem = "the backup of " + UserFileName(state) + " does not fit in " + folder + ": " +
              std::to_string(directory.free_bytes) + " bytes free, " + std::to_string(file.size) +
              " needed";
  }
  if (problem.empty()) return;
  if (state.options.dry_run) {
    SayOnErrorStream(state, problem + "; a real run would be refused");
    return;
  }
  SayOnErrorStream(state,
                   problem + "; give --backup-dir DIR to make it elsewhere; nothing written");
  RefuseRun(state, RunEnd::kNoBackupPossible);
}

void CheckUserFileBeforePrompt(ProgramState& state, dos::DosMachine& dos) {
  RefuseIfUserFileUnusable(state, dos);
  RefuseIfUserFileInUse(state, dos, InUseCheck::kBeforePrompt);
  RefuseIfBackupCannotBeMade(state, dos);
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

std::string BackupFolder(ProgramState& state, dos::DosMachine& dos) {
  if (!state.options.backup_dir.empty()) return state.options.backup_dir;
  return HostFolderAndName(UserFileHostPath(state, dos)).first;
}

std::unique_ptr<UndoBackup> FindStoppedRun(ProgramState& state, dos::DosMachine& dos,
                                           const SplitPlan& plan) {
  state.StoppedRunBackup.clear();
  state.FirstBackupPath.clear();
  const std::string folder = BackupFolder(state, dos);
  const std::string user_file = UserFileHostPath(state, dos);
  const std::optional<FoundBackup> newest =
      NewestBackup(dos.fs(), folder, HostFolderAndName(user_file).second, user_file);
  // Backups of older versions do not say how their run went: their runs count as ended.
  if (!newest || !newest->facts.run_told || newest->facts.finished ||
      newest->facts.made_before != KindOfRun(state)) {
    return nullptr;
  }
  state.StoppedRunBackup = newest->path;
  state.FirstBackupPath = FirstBackupOf(newest->path, newest->facts);
  if (KindOfRun(state) != BackupKind::kUpdate) return nullptr;
  // Torn records are finished only by the update of the plan they were torn under.
  const PlanOrError first_plan = ReadPlanFile(dos.fs(), BackupPlanPath(state.FirstBackupPath));
  if (!first_plan.plan || !SameSplit(*first_plan.plan, plan) ||
      first_plan.plan->rule != plan.rule) {
    return nullptr;
  }
  std::string problem;
  return UndoBackup::Open(dos.fs(), state.FirstBackupPath, problem);
}

void PrepareBackup(ProgramState& state, dos::DosMachine& dos) {
  state.BackupDue = FALSE;
  if (state.host->guard == nullptr) return;
  for (const std::string& leftover :
       LeftoverFiles(dos.fs(), BackupFolder(state, dos),
                     HostFolderAndName(UserFileHostPath(state, dos)).second)) {
    const std::string what = leftover + " is left from a run cut off while it made a backup";
    if (state.options.dry_run) {
      SayOnErrorStream(state, what + "; a real run removes it");
      continue;
    }
    const platform::GuardResult removed = state.host->guard->RemoveFile(leftover);
    SayOnErrorStream(state, what + (removed.ok() ? "; removed" : "; " + removed.message));
  }
  if (state.options.dry_run) return;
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
  platform::FileGuard& guard = *state.host->guard;
  const std::string user_file = UserFileHostPath(state, dos);
  // A stop during the copy ends it between two blocks, and the run before any write.
  platform::StopSignal* const stop = state.host->stop;
  guard.set_stop_check([stop] { return stop != nullptr && stop->Pending() != 0; });
  // The backup's name carries the wall-clock time at which it was made and what for.
  const platform::BackupResult backup =
      guard.MakeBackup(user_file, state.options.backup_dir, std::chrono::system_clock::now(),
                       std::string(BackupKindWord(KindOfRun(state))),
                       [&row](uint64_t done, uint64_t total) { row.Show(done, total); });
  guard.set_stop_check({});
  if (backup.stopped) {
    row.ShowStopped();
    state.BackupDue = TRUE;  // still owed: the summary says that none was made
    platform::ThrowIfStopRequested(stop);
  }
  row.Clear();
  // Every backup says which plan it was made under, so that an undo can hold to the same; the
  // plan is in place before the backup, so that no backup is ever found without it.
  std::string failure = backup.message;
  if (backup.ok()) {
    failure = guard
                  .WriteNewFile(BackupPlanPath(backup.path), BackupPlanText(state, plan, user_file),
                                user_file)
                  .message;
    if (failure.empty()) {
      failure = guard.PublishFile(backup.temporary_path, backup.path).message;
      if (!failure.empty()) guard.RemoveFile(BackupPlanPath(backup.path));
    } else {
      guard.RemoveFile(backup.temporary_path);
    }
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

void MarkRunFinished(ProgramState& state, dos::DosMachine& dos) {
  if (state.host->guard == nullptr || state.options.dry_run) return;
  // This run's backup, or the stopped run's, whose work is done now although this run had
  // nothing left to write.
  const std::string& backup = state.BackupPath.empty() ? state.StoppedRunBackup : state.BackupPath;
  if (backup.empty()) return;
  const std::string plan_path = BackupPlanPath(backup);
  const platform::TextFileRead read = platform::ReadTextFile(dos.fs(), plan_path, kPlanFileLimit);
  BackupFacts facts = read.text ? ReadBackupFacts(*read.text) : BackupFacts{};
  const std::string begun = FormatBackupFacts(facts);
  std::string text = read.text.value_or("");
  const std::size_t at = text.rfind(begun);
  if (!facts.run_told || at == std::string::npos) return;
  facts.finished = true;
  text.replace(at, begun.size(), FormatBackupFacts(facts));
  const platform::GuardResult marked = state.host->guard->RewriteFile(plan_path, text);
  if (!marked.ok()) {
    SayOnErrorStream(state, "cannot mark " + plan_path + " as of a run that went to its end: " +
                                marked.message + "; the next run takes this one for a stopped one");
  }
}

}  // namespace zonefix
