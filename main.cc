// zonefix entry point and composition root: reads the command line, builds every host
// object of this process once (file system, environment, DOS machine, console), wires
// them into one Host and runs the program on it. Nothing below main builds a host object.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_machine.h"
#include "errors/program_end.h"
#include "host_objects.h"
#include "platform/console/console.h"
#include "platform/files/read_ahead_file_system.h"
#include "platform/host.h"
#include "state/program_state.h"
#include "update/command_line.h"
#include "update/plan_file.h"
#include "update/report.h"
#include "update/run_sequence.h"
#include "update/split_plan.h"

namespace {

// The refusal of a run whose working directory lies on no mapped drive.
std::string OffDrivesMessage(const std::string& working) {
  return "zonefix: the working directory " + (working.empty() ? "(unreadable)" : working) +
         " is not on any mapped drive; run zonefix from the board's directory below "
         "ZONEFIX_DRIVE_C (or another ZONEFIX_DRIVE_ letter)";
}

// Answers --help, --version and wrong arguments; reads the plan file of --plan and answers
// --list-exchanges; anything else runs the update, after checking that the working
// directory is on a drive and creating the report file, if one is asked for, before the
// screen is touched; a refused screen removes that file again.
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
  if (state->options.list_exchanges) {
    std::fputs(FormatPlan(plan ? *plan : BuiltInPlan()).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitNothingDone;
  }

  const platform::Environment& environment = *objects.environment;
  dos::DosMachine machine(files, environment, state->DataSegment);
  if (!machine.WorkingDirectoryOnDrive()) {
    std::fprintf(stderr, "%s\n", OffDrivesMessage(machine.host_working_directory()).c_str());
    return kExitNothingDone;
  }

  std::string problem;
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
  Host host;
  console->Attach(host);
  host.dos = &machine;
  state->host = &host;
  const int status = RunZonefix(*state);
  // The screen has ended before the DOS layer's notes go to standard error.
  console.reset();
  state->host = nullptr;
  for (const std::string& note : machine.notes()) std::fprintf(stderr, "%s\n", note.c_str());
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
