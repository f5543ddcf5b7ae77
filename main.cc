// zonefix entry point and composition root: reads the command line, builds every host
// object of this process once (file system, environment, DOS machine, console), wires
// them into one Host and runs the program on it. Nothing below main builds a host object.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_machine.h"
#include "dos/dosbox_config.h"
#include "dos/drive_map.h"
#include "errors/program_end.h"
#include "host_objects.h"
#include "platform/console/console.h"
#include "platform/console/output_sink.h"
#include "platform/files/read_ahead_file_system.h"
#include "platform/host.h"
#include "record/split_plan.h"
#include "state/program_state.h"
#include "update/command_line/command_line.h"
#include "update/command_line/report.h"
#include "update/command_line/run_summary.h"
#include "update/plan/exchange_table.h"
#include "update/plan/plan_file.h"
#include "update/run/run_sequence.h"
#include "update/user_file/undo_backup.h"

namespace {

// Standard error beside the screen. Lines to a terminal are kept while the screen is up and
// written once the console has given the terminal back, so that they never land among the
// screen's cells; lines to a file or pipe go at once.
class HeldErrorLines : public zonefix::platform::OutputSink {
 public:
  // Most time the terminal may take to accept the kept lines before they are dropped, so
  // that a stalled terminal cannot hold up the end.
  static constexpr double kReleaseWaitSeconds = 0.25;

  HeldErrorLines() : hold_(zonefix::StandardIsTerminal(zonefix::StandardStream::kError)) {}

  void Write(std::string_view bytes) override {
    if (hold_) {
      held_ += bytes;
    } else {
      std::fwrite(bytes.data(), 1, bytes.size(), stderr);
      std::fflush(stderr);
    }
  }
  // Writes the kept lines to standard error, as far as the terminal takes them in time.
  void Release() {
    zonefix::WriteStandard(zonefix::StandardStream::kError, held_, kReleaseWaitSeconds);
    held_.clear();
  }

 private:
  bool hold_;         // standard error is a terminal, the screen's own
  std::string held_;  // lines kept until the screen is gone
};

// How long the lines after the screen may wait for a terminal that takes no output.
constexpr double kEndWriteSeconds = 0.3;

// Answers --help, --version and wrong arguments; reads the plan file of --plan and answers
// --list-exchanges; reads the drives of --dosbox-conf; anything else runs the update (or
// the undo), after checking that the working directory is on a drive, opening the backup
// an undo reads (holding it to the plan it was made under) and creating the report file, if
// one is asked for, before the screen is touched; a refused screen removes that file again.
int RunProcess(const std::vector<std::string>& arguments) {
  using namespace zonefix;
  auto state = std::make_unique<ProgramState>();
  const CommandLine line = ParseCommandLine(arguments, state->options);
  switch (line.action) {
    case CommandLineAction::kHelp:
    case CommandLineAction::kVersion:
      std::fputs(line.message.c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : kExitNothingDone;
    case CommandLineAction::kMisuse:
      std::fputs(line.message.c_str(), stderr);
      return 2;
    case CommandLineAction::kRun:
      break;
  }

  // The plan file is read before anything else is looked at: a refused plan touches nothing.
  HostObjects objects = MakeHostObjects();
  platform::ReadAheadFileSystem files(std::move(objects.files));
  std::optional<SplitPlan> plan;
  if (!state->options.plan_path.empty()) {
    PlanOrError read = ReadPlanFile(files, state->options.plan_path);
    if (!read.plan) {
      std::fprintf(stderr, "%s\n", read.error.c_str());
      return 2;
    }
    plan = std::move(read.plan);
    state->options.plan = &*plan;
  }
  // A plan's rule line asks for what --any-form asks for.
  if (plan && plan->rule == MoveRule::kAnyForm) state->options.any_form = true;
  if (state->options.list_exchanges) {
    std::fputs(FormatPlan(PlanWithRule(state->options)).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitNothingDone;
  }

  const platform::Environment& process_environment = *objects.environment;
  dos::ConfiguredDrives mounted;
  if (!state->options.dosbox_config_path.empty()) {
    std::vector<std::string> messages;
    auto drives = dos::ReadDosboxDrives(files, state->options.dosbox_config_path,
                                        process_environment.Get("HOME").value_or(""), messages);
    for (const std::string& line : messages) std::fprintf(stderr, "%s\n", line.c_str());
    if (!drives) return 2;
    mounted = *drives;
  }
  const dos::EnvironmentWithDrives environment(process_environment, mounted);
  dos::DosMachine machine(files, environment, state->DataSegment);
  machine.set_file_guard(objects.guard.get());
  if (!machine.WorkingDirectoryOnDrive()) {
    std::fprintf(stderr, "%s\n", dos::OffDrivesMessage(machine, environment).c_str());
    return kExitNothingDone;
  }

  std::string problem;
  std::unique_ptr<UndoBackup> undo;
  if (!state->options.undo_path.empty()) {
    undo = UndoBackup::Open(files, state->options.undo_path, problem);
    if (!undo) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return kExitNothingDone;
    }
    state->UndoSource = undo.get();
    // The backup is undone only under the plan it was made under.
    const BackupPlanCheck check = CheckBackupPlan(
        files, state->options.undo_path, PlanWithRule(state->options), state->options.plan_path);
    if (!check.line.empty()) std::fprintf(stderr, "%s\n", check.line.c_str());
    if (check.refused) return 2;
    // The undo judges the records by the rule the backup was made under.
    state->options.any_form = check.rule == MoveRule::kAnyForm;
  }

  std::unique_ptr<UpdateReport> report;
  if (!state->options.report_path.empty()) {
    report = UpdateReport::Create(files, state->options.report_path, problem);
    if (!report) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return kExitNothingDone;
    }
    state->Report = report.get();
  }

  // A run that ends before the screen is up leaves no report file of its own behind.
  std::unique_ptr<platform::Console> console;
  try {
    console = platform::Console::Open(environment, problem);
  } catch (...) {
    if (report) report->Discard();
    throw;
  }
  if (!console) {
    if (report) report->Discard();
    std::fprintf(stderr, "%s\n", problem.c_str());
    return kExitNothingDone;
  }
  HeldErrorLines errors;
  Host host;
  console->Attach(host);
  host.dos = &machine;
  host.guard = objects.guard.get();
  host.errors = &errors;
  state->host = &host;
  const int status = RunZonefix(*state);

  // Once the screen has ended, what happened stays: on standard output after a terminal's
  // screen, on standard error after snapshots, which keep standard output to themselves.
  // After a terminal's screen, which leaves the cursor at the start of its last row, the
  // lines go below it. The run's held lines, the DOS layer's notes and the hint go to
  // standard error.
  const bool terminal = console->Traits().terminalOutput;
  console.reset();
  state->host = nullptr;
  const std::string summary = RunSummary(*state) + "\n";
  if (terminal) {
    WriteStandard(StandardStream::kOutput, "\n\n", kEndWriteSeconds);
    errors.Release();
    WriteStandard(StandardStream::kOutput, summary, kEndWriteSeconds);
  } else {
    errors.Release();
    WriteStandard(StandardStream::kError, summary, kEndWriteSeconds);
  }
  for (const std::string& note : machine.notes()) std::fprintf(stderr, "%s\n", note.c_str());
  const std::string hint =
      BoardNotFoundHint(*state, !environment.Get("ZONEFIX_DRIVE_C").value_or("").empty());
  if (!hint.empty()) WriteStandard(StandardStream::kError, hint + "\n", kEndWriteSeconds);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  zonefix::PrepareHostProcess();
  try {
    return RunProcess(zonefix::HostArguments(argc, argv));
  } catch (const std::exception& failure) {
    // Only the host's own set-up can fail here; the run reports its faults on the screen.
    std::fprintf(stderr, "zonefix: %s\n", failure.what());
    return zonefix::kExitFault;
  }
}
