/*
 * Gathers what a run needs before its screen is up and turns each refusal into a line on `errors`
 * and a RunEnd. ReadPlanOption has to come before CheckBeforeScreen, which compares an undo's
 * backup with the plan in `objects` and may then replace its rule. CheckBeforeScreen also needs
 * the DOS machine and the mounted images, while ReadDriveConfigs works from the host's files and
 * the drive variables alone.
 */
#include "update/run/pre_screen_checks.h"

#include <vector>

#include "dos/default_configs.h"
#include "state/program_line.h"
#include "update/plan/exchange_table.h"
#include "update/plan/plan_file.h"
#include "update/run/image_drives.h"

namespace zonefix {

namespace {

// Writes `line` on `errors` as zonefix's line.
void Say(platform::OutputSink& errors, const std::string& line) {
  errors.Write(ProgramLine(line));
}

// Why --backup-dir cannot take the backup a run is to make; empty when it can. --no-backup
// makes none, and so only needs the directory to be there.
std::string BackupDirectoryProblem(platform::HostFileSystem& files, platform::FileGuard* guard,
                                   const RunOptions& options) {
  const std::string& directory = options.backup_dir;
  platform::HostFileInfo info;
  const platform::HostResult found = files.Stat(directory, info);
  // The lookup comes first because `info` means something only when it succeeded.
  if (!found.ok())
    return "the backup directory '" + directory + "' cannot be used: " + found.ErrorText();
  if (info.kind != platform::HostFileKind::kDirectory) {
    return "the backup directory '" + directory + "' is not a directory";
  }
  // Without a guard, or with no backup to make, an existing directory is enough.
  if (guard == nullptr || options.no_backup) return {};
  const platform::FileAccess access = guard->Access(directory);
  if (access.writable) return {};
  return "the backup directory '" + directory + "' cannot be written: " + access.reason;
}

}  // namespace

RunEnd ReadPlanOption(platform::HostFileSystem& files, const RunOptions& options,
                      RunObjects& objects, platform::OutputSink& errors) {
  if (!options.plan_path.empty()) {
    PlanOrError read = ReadPlanFile(files, options.plan_path);
    if (!read.plan) {
      Say(errors, read.error);
      return RunEnd::kPlanRefused;
    }
    // This replaces the whole plan, its rule included, so --any-form has to be applied after it.
    // On a refusal `objects` still holds the plan it came with.
    objects.plan = std::move(*read.plan);
  }
  // --any-form asks for what a plan's rule line asks for.
  if (options.any_form) objects.plan.rule = MoveRule::kAnyForm;
  return RunEnd::kRunning;
}

RunEnd ReadDriveConfigs(platform::HostFileSystem& files, const dos::DriveVariables& environment,
                        const RunOptions& options, RunObjects& objects,
                        platform::OutputSink& errors) {
  for (const std::string& line : environment.notes()) Say(errors, line);
  std::optional<dos::ConfiguredDrives> drives;
  // Files named by option are read even when drive variables are set. The emulator's own configs
  // are looked for only when neither is given.
  if (!options.dosbox_config_paths.empty()) {
    std::vector<std::string> messages;
    drives = dos::ReadDosboxFiles(files, options.dosbox_config_paths, environment, messages);
    for (const std::string& line : messages) Say(errors, line);
    if (!drives) return RunEnd::kDosboxConfRefused;
  } else if (!environment.AnySet()) {
    std::string working_directory;
    // An unknown working directory does not end the run: the choice is made with an empty one.
    if (!files.CurrentDirectory(working_directory).ok()) working_directory.clear();
    const dos::ConfigChoice choice = dos::ChooseDefaultConfig(
        files, environment,
        dos::DefaultConfigFiles(files, environment, dos::ConfigHostOf(working_directory),
                                working_directory));
    // The lines are written before the refusal is tested, so that they appear in both cases.
    for (const std::string& line : choice.lines) Say(errors, line);
    if (choice.refused) return RunEnd::kConfigsDisagree;
    drives = choice.drives;
  }
  // Reached without drives when variables are set, or when no own config was chosen;
  // objects.drives then stays as it was.
  if (!drives) return RunEnd::kRunning;
  objects.drives = *drives;
  const std::string from = dos::DrivesFromLine(*drives, environment);
  if (!from.empty()) Say(errors, from);
  return RunEnd::kRunning;
}

RunEnd CheckBeforeScreen(platform::HostFileSystem& files, platform::FileGuard* guard,
                         dos::DosMachine& machine, const dos::EnvironmentWithDrives& environment,
                         const RunOptions& options, RunObjects& objects,
                         platform::OutputSink& errors) {
  // This may move the machine into the board's directory, so it has to come before the test of the
  // working directory: a run started off the drives can pass that test because of it.
  if (const RunEnd entered = EnterBoardDirectory(objects.images, machine, options, errors);
      entered != RunEnd::kRunning) {
    return entered;
  }
  if (!machine.WorkingDirectoryOnDrive()) {
    for (const std::string& line : dos::OffDrivesMessage(machine, environment)) Say(errors, line);
    return RunEnd::kOffDrives;
  }
  if (!options.backup_dir.empty()) {
    // An empty text means no problem. In a dry run a problem only adds a line, and the checks
    // below still run.
    const std::string problem = BackupDirectoryProblem(files, guard, options);
    // A dry run makes no backup: it says how a real run would end and goes on.
    if (!problem.empty() && options.dry_run) {
      Say(errors, problem + "; a real run would be refused");
    } else if (!problem.empty()) {
      Say(errors, problem);
      return RunEnd::kBackupDirRefused;
    }
  }
  std::string problem;
  if (!options.undo_path.empty()) {
    // A null result is the refusal, and `problem` then holds its line. The backup stays in
    // `objects` for the run to use.
    objects.undo = UndoBackup::Open(files, options.undo_path, problem);
    if (!objects.undo) {
      Say(errors, problem);
      return RunEnd::kUndoRefused;
    }
    // The backup is undone only under the plan it was made under.
    const BackupPlanCheck check =
        CheckBackupPlan(files, options.undo_path, objects.plan, options.plan_path, options);
    // The check can have something to say without refusing, so its line is written first.
    if (!check.line.empty()) Say(errors, check.line);
    // The way to end comes from the check itself, as more than one may apply. When it passes, its
    // rule replaces the one in the plan, even one set by --any-form.
    if (check.refused) return check.end;
    // The undo judges the records by the rule the backup was made under.
    objects.plan.rule = check.rule;
  }
  if (!options.report_path.empty()) {
    // Created only after every other check has passed; a null result ends the run with the line in
    // `problem`.
    objects.report = UpdateReport::Create(files, options.report_path, problem);
    if (!objects.report) {
      Say(errors, problem);
      return RunEnd::kReportRefused;
    }
  }
  return RunEnd::kRunning;
}

}  // namespace zonefix
