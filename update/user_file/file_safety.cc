#include "update/user_file/file_safety.h"

#include <chrono>
#include <vector>

#include "dos/dos_machine.h"
#include "errors/program_end.h"
#include "platform/console/output_sink.h"
#include "platform/console/screen.h"
#include "platform/files/file_guard.h"
#include "platform/host.h"
#include "screen/message_rows.h"
#include "update/plan/exchange_table.h"
#include "update/working_screen/working_screen.h"

namespace zonefix {

namespace {

constexpr int16_t kProgressRow = kBandLastRow;
// Files of at least this many bytes show how far their backup has got.
constexpr uint64_t kShownBackupSize = uint64_t{16} << 20;

// The host path of UserFilePath; empty when it does not resolve.
std::string UserFileHostPath(ProgramState& state) {
  return state.host->dos->HostPath(state.UserFilePath).value_or("");
}

// Whether the run may go on past `holder`: --force passes one that has the file open, and
// one that locks it only when this run writes nothing.
bool ForcedPast(const ProgramState& state, const platform::FileHolder& holder) {
  if (!state.options.force) return false;
  return holder.how == platform::HoldKind::kOpen || state.options.dry_run;
}

// The line naming `holder`, with what the operator can do about it.
std::string HolderLine(const ProgramState& state, const platform::FileHolder& holder, bool forced) {
  const std::string held =
      holder.how == platform::HoldKind::kLock ? " is locked by " : " is open in ";
  std::string advice = "; stop the board first, or give --force";
  if (forced) {
    advice = "; going on as --force asks";
  } else if (holder.how == platform::HoldKind::kLock && state.options.force) {
    advice = "; --force does not go past a lock: stop the board first";
  }
  return UserFileName(state) + held + platform::DescribeHolder(holder) + advice;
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

// Writes FormatPlan of the plan in force to a new file at `path`, flushed to disk through the
// guard; on failure removes what it made and gives what went wrong, else nothing.
std::string WritePlanBeside(ProgramState& state, const std::string& path) {
  platform::HostFileSystem& files = state.host->dos->fs();
  const platform::HostResult created = files.CreateNew(path);
  if (!created.ok()) return std::string("cannot create ") + path + ": " + created.ErrorText();
  const int fd = static_cast<int>(created.value);
  const std::string text = FormatPlan(PlanWithRule(state.options));
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  std::string failure;
  for (std::size_t done = 0; done < text.size() && failure.empty();) {
    const platform::HostResult wrote = files.Write(fd, bytes + done, text.size() - done);
    done += static_cast<std::size_t>(wrote.value);
    if (!wrote.ok() || wrote.value == 0) {
      failure =
          "cannot write " + path + ": " + (wrote.ok() ? "nothing written" : wrote.ErrorText());
    }
  }
  if (failure.empty()) {
    const platform::GuardResult synced = state.host->guard->Sync(fd);
    if (!synced.ok()) failure = "cannot flush " + path + ": " + synced.message;
  }
  const platform::HostResult closed = files.Close(fd);
  if (failure.empty() && !closed.ok()) failure = "cannot close " + path + ": " + closed.ErrorText();
  if (!failure.empty()) files.Remove(path);
  return failure;
}

}  // namespace

std::string BackupPlanPath(const std::string& backup_path) {
  return backup_path + ".plan";
}

void SayOnErrorStream(ProgramState& state, const std::string& line) {
  if (state.host->errors != nullptr) state.host->errors->Write("zonefix: " + line + "\n");
}

std::string UserFileName(const ProgramState& state) {
  const std::size_t slash = state.UserFilePath.find_last_of("\\:");
  return slash == Text::npos ? state.UserFilePath : state.UserFilePath.substr(slash + 1);
}

void RefuseIfUserFileInUse(ProgramState& state) {
  if (state.host->guard == nullptr) return;
  const platform::HoldersAnswer answer = state.host->guard->Holders(UserFileHostPath(state));
  if (!answer.known) {
    SayOnErrorStream(state, "cannot tell whether another program has " + UserFileName(state) +
                                " open (" + answer.reason + "); going on");
  }
  bool refused = false;
  for (const platform::FileHolder& holder : answer.holders) {
    const bool forced = ForcedPast(state, holder);
    SayOnErrorStream(state, HolderLine(state, holder, forced));
    refused = refused || !forced;
  }
  if (refused) RefuseRun(state, UserFileName(state) + " IS IN USE");
}

void RefuseUserFileInUse(ProgramState& state) {
  bool named = false;
  if (state.host->guard != nullptr) {
    for (const platform::FileHolder& holder :
         state.host->guard->Holders(UserFileHostPath(state)).holders) {
      SayOnErrorStream(state, HolderLine(state, holder, false));
      named = true;
    }
  }
  if (!named) {
    SayOnErrorStream(state,
                     UserFileName(state) + " is locked by another process; stop the board first");
  }
  RefuseRun(state, UserFileName(state) + " IS IN USE");
}

void BackUpUserFile(ProgramState& state) {
  if (state.options.dry_run || state.host->guard == nullptr) return;
  if (state.options.no_backup) {
    SayOnErrorStream(state, "--no-backup given: no backup of " + UserFileName(state) + " is made");
    return;
  }
  BackupProgressRow row(state);
  // The backup's name carries the wall-clock time at which it was made.
  const platform::BackupResult backup = state.host->guard->MakeBackup(
      UserFileHostPath(state), state.options.backup_dir, std::chrono::system_clock::now(),
      [&row](uint64_t done, uint64_t total) { row.Show(done, total); });
  row.Clear();
  // Every backup says which plan it was made under, so that an undo can hold to the same.
  std::string failure = backup.message;
  if (backup.ok()) {
    failure = WritePlanBeside(state, BackupPlanPath(backup.path));
    if (!failure.empty()) state.host->dos->fs().Remove(backup.path);
  }
  if (!failure.empty()) {
    SayOnErrorStream(
        state, "cannot back up " + UserFileName(state) + ": " + failure + "; nothing written");
    RefuseRun(state, "BACKUP OF " + UserFileName(state) + " FAILED");
  }
  // Kept for the run's closing words and for records of the backup beside it; standard
  // error stays quiet on a run that goes well.
  state.BackupPath = backup.path;
}

}  // namespace zonefix
