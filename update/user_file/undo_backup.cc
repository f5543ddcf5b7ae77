/*
 * Decides whether a backup may be undone and reads its records. CheckBackupPlan parses the plan
 * file beside the backup, compares its split with the plan in force, then looks in the same text
 * for signs of an earlier stopped run, returning at the first finding that settles the matter.
 * UndoBackup holds one descriptor from Open until destruction; Open reads the header, and Record
 * uses the length found there to place its reads.
 */
#include "update/user_file/undo_backup.h"

#include <utility>

#include "platform/files/read_text_file.h"
#include "record/fields.h"
#include "record/user_record.h"
#include "update/plan/plan_file.h"
#include "update/user_file/backup_chain.h"

namespace zonefix {

namespace {

// A plan as the operator recognises it: "714 -> 909 (210 exchanges)", with `source` inside
// the brackets after a comma when not empty.
std::string PlanInBrief(const SplitPlan& plan, const std::string& source = "") {
  return plan.old_area_code + " -> " + plan.new_area_code + " (" +
         std::to_string(plan.moved.count()) + " exchanges" + (source.empty() ? "" : ", ") + source +
         ")";
}

}  // namespace

BackupPlanCheck CheckBackupPlan(platform::HostFileSystem& files, const std::string& backup_path,
                                const SplitPlan& in_force, const std::string& in_force_path,
                                const RunOptions& options) {
  const std::string path = BackupPlanPath(backup_path);
  const std::string in_force_text =
      PlanInBrief(in_force, in_force_path.empty() ? "built in" : "from " + in_force_path);
  BackupPlanCheck check;
  // Holds for the outcomes in which no plan could be parsed; a parsed plan replaces it below, even
  // if the undo is then refused.
  check.rule = in_force.rule;
  const platform::TextFileRead read = platform::ReadTextFile(files, path, kPlanFileLimit);
  PlanOrError made_under;
  if (read.text) made_under = ParsePlan(*read.text, path);
  // A file that could not be read and one that could not be parsed both end up here. Stat only
  // chooses the wording: missing comes first, then the parser's error, then the reason the read
  // failed.
  if (!made_under.plan) {
    platform::HostFileInfo info;
    const bool missing = files.Stat(path, info).error == platform::HostError::kNotFound;
    const std::string problem =
        missing ? backup_path + " has no " + path +
                      " beside it to say which plan it was made under (a copy made by hand has "
                      "none)"
                : (read.text ? made_under.error
                             : "cannot read plan file '" + path + "': " + read.reason);
    // `refused` stays false here, so the line goes out as a note and the undo continues.
    if (options.assume_plan) {
      check.line =
          problem + "; --assume-plan given: undoing with the plan in force, " + in_force_text;
      return check;
    }
    check.refused = true;
    check.line = problem + "; nothing written: to undo it with the plan in force, " +
                 in_force_text + ", give --assume-plan (with --plan FILE for another plan)";
    return check;
  }
  check.rule = made_under.plan->rule;
  if (!SameSplit(*made_under.plan, in_force)) {
    check.refused = true;
    check.line = backup_path + " was made under the plan " + PlanInBrief(*made_under.plan) +
                 ", not the plan in force, " + in_force_text +
                 "; give the same plan with --plan to undo it (--plan " + path + ")";
    return check;
  }
  const BackupFacts facts = ReadBackupFacts(*read.text);
  // The line is still empty at this point, which tells the caller that there is nothing to report.
  if (facts.follows.empty()) return check;
  const std::string first = FirstBackupOf(backup_path, facts);
  check.line = backup_path + " was made after an earlier run that stopped; " + first + " holds " +
               std::string(kUserFileName) + " as it was before it: --undo " + first +
               " puts back everything";
  // Looked at only after the splits have matched, so --force does not override a differing plan.
  if (options.force) {
    check.line += "; --force given: undoing " + backup_path + " all the same";
    return check;
  }
  check.refused = true;
  // The plan refusals above keep the default end; this one replaces it.
  check.end = RunEnd::kUndoRefused;
  check.line += "; nothing written (--force undoes " + backup_path + " all the same)";
  return check;
}

std::unique_ptr<UndoBackup> UndoBackup::Open(platform::HostFileSystem& files,
                                             const std::string& path, std::string& problem) {
  const platform::HostResult opened = files.Open(path, platform::HostAccess::kRead);
  if (!opened.ok()) {
    problem = "cannot open backup '" + path + "': " + opened.ErrorText();
    return nullptr;
  }
  // The object owns the descriptor from here on, so the early returns below close it through the
  // destructor.
  std::unique_ptr<UndoBackup> backup(new UndoBackup(files, path, static_cast<int>(opened.value)));
  uint8_t header[kHeaderBytes] = {};
  const platform::HostResult size = files.Size(backup->fd_);
  // A failed Size is passed on as the read's result, so one test covers both calls.
  const platform::HostResult read =
      size.ok() ? files.ReadAt(backup->fd_, header, sizeof header, 0) : size;
  if (!read.ok()) {
    problem = "cannot read backup '" + path + "': " + read.ErrorText();
    return nullptr;
  }
  backup->size_ = size.value;
  backup->record_length_ = HeaderRecordLength(header);
  // The read must reach the second byte of the two-byte length.
  if (read.value < static_cast<int64_t>(kRecordLengthPosition + 1) ||
      backup->record_length_ < kShortestUserRecord) {
    problem = "backup '" + path +
              "' is no user file: its header gives no usable record "
              "length";
    return nullptr;
  }
  return backup;
}

UndoBackup::~UndoBackup() {
  files_.Close(fd_);
}

std::vector<uint8_t> UndoBackup::Record(uint16_t number) const {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(record_length_));
  // Offsets count the header as record 0: with 200-byte records, record 3 starts at byte 600. The
  // product is taken in 64 bits.
  const platform::HostResult read =
      files_.ReadAt(fd_, bytes.data(), bytes.size(), static_cast<int64_t>(number) * record_length_);
  if (!read.ok()) throw platform::HostFault("backup file " + path_, read);
  bytes.resize(static_cast<std::size_t>(read.value));
  return bytes;
}

}  // namespace zonefix
