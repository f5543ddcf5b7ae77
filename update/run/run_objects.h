// The objects of one run that the checks before the screen make and the run sequence uses:
// owned here for the whole run, and handed as arguments to the routines that need them.
#pragma once

#include <memory>

#include "dos/drive_map.h"
#include "platform/files/fat/image_file_system.h"
#include "record/split_plan.h"
#include "update/report/report.h"
#include "update/user_file/undo_backup.h"

namespace zonefix {

struct RunObjects {
  // The plan in force: the built-in one or that of --plan, with the rule in force resolved
  // once (--any-form, the plan's rule line or, for an undo, the rule of the backup's plan).
  SplitPlan plan = BuiltInPlan();
  dos::ConfiguredDrives drives;          // the drives of --dosbox-conf
  std::unique_ptr<UndoBackup> undo;      // the backup of --undo; nullptr for an update
  std::unique_ptr<UpdateReport> report;  // the report of --report; nullptr for none
  platform::fat::ImageFileSystem* images = nullptr;  // where image drives are mounted; or none
};

}  // namespace zonefix
