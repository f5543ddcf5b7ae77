// zonefix entry point: reads the command line, builds the real console and DOS machine of
// this process and runs the program on them.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "dos/process_dos.h"
#include "errors/program_end.h"
#include "platform/console/console.h"
#include "platform/files/posix_environment.h"
#include "platform/files/posix_file_system.h"
#include "platform/files/posix_standard_descriptors.h"
#include "state/program_state.h"
#include "update/command_line.h"
#include "update/report.h"
#include "update/run_sequence.h"

namespace {

// The refusal of a run whose working directory lies on no mapped drive.
std::string OffDrivesMessage(const std::string& working) {
  return "zonefix: the working directory " + (working.empty() ? "(unreadable)" : working) +
         " is not on any mapped drive; run zonefix from the board's directory below "
         "ZONEFIX_DRIVE_C (or another ZONEFIX_DRIVE_ letter)";
}

// Answers --help, --version and wrong arguments; anything else runs the update, after
// checking that the working directory is on a drive and creating the report file, if one
// is asked for, before the screen is touched; a refused screen removes that file again.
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

  dos::ProcessDos dos(state->DataSegment);
  if (!dos.machine().WorkingDirectoryOnDrive()) {
    std::fprintf(stderr, "%s\n", OffDrivesMessage(dos.machine().host_working_directory()).c_str());
    return kExitNothingDone;
  }

  std::string problem;
  platform::PosixFileSystem reportFiles;
  std::unique_ptr<UpdateReport> report;
  if (!state->options.reportPath.empty()) {
    report = UpdateReport::Create(reportFiles, state->options.reportPath, problem);
    if (!report) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return kExitNothingDone;
    }
    state->Report = report.get();
  }

  // A run that ends before the screen is up leaves no report file of its own behind.
  platform::PosixEnvironment environment;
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
  console->Attach(state->host);
  state->host.dos = &dos.machine();
  return RunZonefix(*state);
}

}  // namespace

int main(int argc, char** argv) {
  zonefix::platform::FillStandardDescriptors();
  try {
    return RunProcess(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& failure) {
    // Only the host's own set-up can fail here; the run reports its faults on the screen.
    std::fprintf(stderr, "zonefix: %s\n", failure.what());
    return zonefix::kExitFault;
  }
}
