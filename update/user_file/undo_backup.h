// The backup an undo reads, and the check that it was made under the plan in force.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "errors/run_end.h"
#include "platform/files/host_file_system.h"
#include "record/split_plan.h"
#include "state/program_state.h"

namespace zonefix {

// The backup an undo reads: a host file named on the command line, opened before the screen
// is up and read one record at a time.
class UndoBackup {
 public:
  // Opens `path` and takes the record length from its header; nullptr when it cannot be read
  // or holds no usable record length, with `problem` saying why.
  static std::unique_ptr<UndoBackup> Open(platform::HostFileSystem& files, const std::string& path,
                                          std::string& problem);
  ~UndoBackup();
  UndoBackup(const UndoBackup&) = delete;
  UndoBackup& operator=(const UndoBackup&) = delete;

  const std::string& path() const { return path_; }
  // The record length its header gives.
  int32_t record_length() const { return record_length_; }
  // Its size in bytes when it was opened.
  int64_t size() const { return size_; }
  // The bytes of record `number`: shorter, or none, where the backup ends. A host failure
  // throws platform::HostFault.
  std::vector<uint8_t> Record(uint16_t number) const;

 private:
  UndoBackup(platform::HostFileSystem& files, std::string path, int fd)
      : files_(files), path_(std::move(path)), fd_(fd) {}

  platform::HostFileSystem& files_;  // where the backup lives
  std::string path_;                 // its host path, as given
  int fd_;                           // its descriptor
  int32_t record_length_ = 0;        // bytes per record, from the header
  int64_t size_ = 0;                 // bytes in all
};

// What the plan file beside an undo's backup says of the plan in force and of the backup.
struct BackupPlanCheck {
  bool refused = false;                   // the undo does not go on
  RunEnd end = RunEnd::kUndoPlanRefused;  // how a refusal ends the run
  std::string line;  // for standard error: the refusal or a note; empty when all is well
  MoveRule rule = MoveRule::kPositional;  // the rule the backup was made under
};

// Compares the split of the plan in BackupPlanPath(`backup_path`) with that of `in_force`
// (read from `in_force_path`, empty for the built-in plan). A differing plan refuses the undo;
// a plan file that is missing (a copy made by hand) or cannot be read refuses it too, unless
// `options` has assume_plan, which undoes under the plan in force with a note. A backup made
// after an earlier run that stopped is refused with status 1, naming the backup that holds the
// file as it was before that run, unless `options` has force. The rule is the plan file's
// (positional when it has no rule line), or without one that of `in_force`.
BackupPlanCheck CheckBackupPlan(platform::HostFileSystem& files, const std::string& backup_path,
                                const SplitPlan& in_force, const std::string& in_force_path,
                                const RunOptions& options);

}  // namespace zonefix
