// The backups of ALLUSERS.DAT that earlier runs left: what each one's plan file says of the
// run it was made for, the newest of them in a folder, and the temporary files a run cut off
// while it made one leaves behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/host_file_system.h"

namespace zonefix {

// The host path of the file beside backup `backup_path` that holds the plan it was made
// under: "<backup_path>.plan".
std::string BackupPlanPath(const std::string& backup_path);

// What a backup was made before.
enum class BackupKind {
  kUpdate,  // an update
  kUndo,    // an undo
};

// The word a backup's name carries for `kind`: "before-update" or "before-undo".
std::string_view BackupKindWord(BackupKind kind);

// What the plan file beside a backup says of the run the backup was made for, in comment
// lines that a plan file reader passes over.
struct BackupFacts {
  BackupKind made_before = BackupKind::kUpdate;
  std::string of;  // the host path of the file backed up; empty in older plan files
  // The file name of the backup that holds the file as it was before the first of the runs
  // that stopped part-way before this one; empty when the run before it went to its end.
  std::string follows;
  bool run_told = false;  // the plan says how the run went (older plan files do not)
  bool finished = false;  // the run went through every record and flushed the file
};

// The comment lines that say `facts`, each ending in a line end.
std::string FormatBackupFacts(const BackupFacts& facts);

// The facts the comment lines of plan text `plan_text` give; those it lacks keep their
// defaults (made before an update, following none, the run not told).
BackupFacts ReadBackupFacts(std::string_view plan_text);

// A backup of the user file found in a folder.
struct FoundBackup {
  std::string path;       // its host path
  std::string plan_text;  // the text of the plan file beside it
  BackupFacts facts;      // what that plan file says
};

// The folder part of host path `path` ("." when it has none) and its last name.
std::pair<std::string, std::string> HostFolderAndName(const std::string& path);

// The host path of the backup that holds the file as it was before the first of the stopped
// runs that backup `path` with `facts` follows: the one the facts name, beside it; or `path`
// itself when it follows none.
std::string FirstBackupOf(const std::string& path, const BackupFacts& facts);

// The newest backup (by the time and counter in its name) of the file named `file_name` in
// host folder `folder` that has a readable plan file beside it, not one that says it is of
// another file than host path `of_file` (a folder several boards share); nothing when there is
// none.
std::optional<FoundBackup> NewestBackup(platform::HostFileSystem& files, const std::string& folder,
                                        const std::string& file_name, const std::string& of_file);

// The host paths of the temporary files in `folder` that a run cut off while it made a backup
// of `file_name` or its plan leaves, and of the plan files there whose backup is not (the plan
// goes into place first), in the order found.
std::vector<std::string> LeftoverFiles(platform::HostFileSystem& files, const std::string& folder,
                                       const std::string& file_name);

}  // namespace zonefix
