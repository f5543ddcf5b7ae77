// The checks a run makes before the screen is up, which need no board: the plan file, the
// emulator config, the working directory, the backup directory, the backup an undo reads and
// the report file. Each refusal is one line on standard error and a way the run ends; the
// file the checks create (the report) comes last, so that a refusal leaves nothing behind.
#pragma once

#include <string>

#include "dos/dos_machine.h"
#include "dos/drive_map.h"
#include "dos/drive_variables.h"
#include "errors/run_end.h"
#include "platform/console/output_sink.h"
#include "platform/files/file_guard.h"
#include "platform/files/host_file_system.h"
#include "state/program_state.h"
#include "update/run/run_objects.h"

namespace zonefix {

// Puts the plan in force into `objects`: the plan file of --plan, or the built-in plan, with
// the rule of its rule line or any-form for --any-form. A file that cannot be read or is
// refused gives kPlanRefused, with its line on `errors`.
RunEnd ReadPlanOption(platform::HostFileSystem& files, const RunOptions& options,
                      RunObjects& objects, platform::OutputSink& errors);

// Reads the drives of the run into `objects`: those of --dosbox-conf's files, in order; none
// when a drive variable of `environment` is set; else those of the emulator's own config
// whose drive C holds the working directory (dos/default_configs.h). On `errors` go the
// notes of the variables and configs and the line that names where each drive came from.
// A --dosbox-conf file that cannot be read, or files that map no drive, give
// kDosboxConfRefused; own configs that map the drives differently give kConfigsDisagree.
RunEnd ReadDriveConfigs(platform::HostFileSystem& files, const dos::DriveVariables& environment,
                        const RunOptions& options, RunObjects& objects,
                        platform::OutputSink& errors);

// The checks once the DOS machine is built, in order: --board-dir's directory, or the board
// of an image drive C (EnterBoardDirectory), the working directory on a drive,
// --backup-dir (there, a directory, writable when a backup is to be made), --undo's backup
// (readable, made under the plan in force) and last --report (created). Gives kRunning when
// the run may go on, with what it made in `objects` (an undo's rule set in its plan);
// otherwise the way it ends, its line on `errors`, and nothing left behind. `guard` may be
// null (no writability check).
RunEnd CheckBeforeScreen(platform::HostFileSystem& files, platform::FileGuard* guard,
                         dos::DosMachine& machine, const dos::EnvironmentWithDrives& environment,
                         const RunOptions& options, RunObjects& objects,
                         platform::OutputSink& errors);

}  // namespace zonefix
