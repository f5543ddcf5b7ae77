// zonefix entry point and composition root: reads the command line, builds every host
// object of this process once (file system, environment, DOS machine, console), wires
// them into one Host and runs the program on it. Nothing below main builds a host object.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/host_objects.h"
#include "dos/dos_machine.h"
#include "dos/drive_map.h"
#include "dos/drive_variables.h"
#include "errors/run_end.h"
#include "platform/console/console.h"
#include "platform/console/output_sink.h"
#include "platform/files/fat/image_file_guard.h"
#include "platform/files/fat/image_file_system.h"
#include "platform/files/read_ahead_file_system.h"
#include "platform/host.h"
#include "record/split_plan.h"
#include "state/program_line.h"
#include "state/program_state.h"
#include "update/command_line/command_line.h"
#include "update/plan/exchange_table.h"
#include "update/record_loop/record_loop.h"
#include "update/report/report.h"
#include "update/report/run_summary.h"
#include "update/run/image_drives.h"
#include "update/run/pre_screen_checks.h"
#include "update/run/run_sequence.h"

namespace {

// The host's standard error, the one channel of every line zonefix writes beside its screen,
// in the order they come. Each line goes at once, except while the screen is up on a terminal
// that standard error shares: then lines are kept and written once the console has given the
// terminal back, so that they never land among the screen's cells. The last line is kept,
// as the refusal a JSON summary gives.
class ErrorLines : public zonefix::platform::OutputSink {
 public:
  void Write(std::string_view bytes) override {
    last_ = bytes;
    if (hold_) {
      held_ += bytes;
    } else {
      std::fwrite(bytes.data(), 1, bytes.size(), stderr);
      std::fflush(stderr);
    }
  }
  // The last line written, without "zonefix: " and its line end.
  std::string LastLine() const {
    std::string_view line = last_;
    if (line.ends_with('\n')) line.remove_suffix(1);
    const std::string_view lead = "zonefix: ";
    if (line.starts_with(lead)) line.remove_prefix(lead.size());
    return std::string(line);
  }
  // From now on, while the screen is up, keeps the lines when standard error is a terminal.
  void HoldWhileScreen() { hold_ = zonefix::StandardIsTerminal(zonefix::StandardStream::kError); }
  // Writes the kept lines to standard error, as far as the terminal takes them within
  // `seconds` and by `stop_deadline`, so that a stalled terminal cannot hold up the end.
  void Release(double seconds, double stop_deadline) {
    zonefix::WriteStandard(zonefix::StandardStream::kError, held_, seconds, stop_deadline);
    held_.clear();
    hold_ = false;
  }

 private:
  bool hold_ = false;  // the screen is up on standard error's terminal
  std::string held_;   // lines kept until the screen is gone
  std::string last_;   // the last line written
};

// How long the lines after the screen may wait for a terminal that takes no output.
constexpr double kEndWriteSeconds = 0.3;

// The time by which the lines after the screen must be written: they share one limit, so
// that a terminal that takes no output holds up the end that long at most, however many
// lines there are.
std::chrono::steady_clock::time_point EndWriteDeadline() {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double>(kEndWriteSeconds));
}

// The seconds left until `end`, 0 once it has passed.
double SecondsUntil(std::chrono::steady_clock::time_point end) {
  return std::max(0.0,
                  std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count());
}

// The line that reports a failed write of the program's own output, for `reason`.
std::string WriteErrorLine(const std::string& reason) {
  return zonefix::ProgramLine("write error: " + reason);
}

// Prints an answer (--help, --version, --list-exchanges) on standard output: 0 when it was
// written whole, else kExitNothingDone after the reason on standard error.
int PrintAnswer(const std::string& text) {
  errno = 0;
  const bool put = std::fputs(text.c_str(), stdout) >= 0;
  int error = errno;
  const bool flushed = std::fflush(stdout) == 0;
  if (!flushed) error = errno;
  if (put && flushed && std::ferror(stdout) == 0) return 0;
  std::fputs(WriteErrorLine(std::strerror(error != 0 ? error : EIO)).c_str(), stderr);
  return zonefix::kExitNothingDone;
}

// Answers --help and --version on standard output, a wrong command line on standard error;
// the exit status.
int AnswerCommandLine(const zonefix::CommandLine& line) {
  if (line.action != zonefix::CommandLineAction::kMisuse) return PrintAnswer(line.message);
  std::fputs(line.message.c_str(), stderr);
  return zonefix::kExitCommandLine;
}

// Ends a run that the checks before the screen refused as `refused`: with --summary=json, the
// summary as JSON with the refusal, the last line of `errors`, on standard error. Returns the
// way's status.
int EndBeforeScreen(zonefix::ProgramState& state, zonefix::RunEnd refused,
                    const ErrorLines& errors) {
  using namespace zonefix;
  state.EndReason = static_cast<int16_t>(refused);
  state.ExitStatus = RunEndRowOf(refused).status;
  if (state.options.summary_json) {
    WriteStandard(StandardStream::kError, RunSummaryJson(state, {}, errors.LastLine()),
                  kEndWriteSeconds);
  }
  return state.ExitStatus;
}

// Reads the files the options name before anything else is looked at (--plan, so that a
// refused plan touches nothing, then --dosbox-conf or the emulator's own config), a leading
// "~" in their paths expanded, and answers --list-exchanges; the exit status when the
// process ends here.
std::optional<int> ReadOptionFiles(zonefix::platform::HostFileSystem& files,
                                   const zonefix::dos::DriveVariables& environment,
                                   zonefix::ProgramState& state, zonefix::RunObjects& run,
                                   ErrorLines& errors) {
  using namespace zonefix;
  ExpandHomeInOptions(state.options, environment);
  RunEnd refused = ReadPlanOption(files, state.options, run, errors);
  if (refused != RunEnd::kRunning) return EndBeforeScreen(state, refused, errors);
  if (state.options.list_exchanges) {
    return PrintAnswer(FormatPlan(run.plan));
  }
  refused = ReadDriveConfigs(files, environment, state.options, run, errors);
  if (refused != RunEnd::kRunning) return EndBeforeScreen(state, refused, errors);
  return std::nullopt;
}

// The console of the run, or nullptr when the terminal is refused (said on standard error).
// A run that ends before the screen is up leaves no report file of its own behind.
std::unique_ptr<zonefix::platform::Console> OpenConsole(
    const zonefix::platform::Environment& environment, zonefix::RunObjects& run,
    ErrorLines& errors) {
  using namespace zonefix;
  std::unique_ptr<UpdateReport>& report = run.report;
  std::string problem;
  std::unique_ptr<platform::Console> console;
  try {
    console = platform::Console::Open(environment, problem);
  } catch (...) {
    if (report) report->Discard();
    throw;
  }
  if (!console) {
    if (report) report->Discard();
    errors.Write(ProgramLine(problem));
    return nullptr;
  }
  // Keys come from a terminal whose screen this is not: it would look hung at the prompt.
  if (console->Traits().terminal_input && !console->Traits().terminal_output) {
    errors.Write(
        ProgramLine("the screens go to standard output, not to this terminal; at the prompt "
                    "zonefix waits here for Y or N"));
  }
  return console;
}

// Runs the update (or the undo) on the console's devices, the guard and `errors` as its
// standard error, which holds its lines while the screen is up; the exit status.
int RunOnConsole(zonefix::ProgramState& state, zonefix::dos::DosMachine& machine,
                 zonefix::RunObjects& run, zonefix::platform::Console& console,
                 zonefix::platform::FileGuard* guard, ErrorLines& errors) {
  errors.HoldWhileScreen();
  // A word about the terminal, once, with the lines beside the screen.
  if (!console.Traits().notice.empty()) {
    errors.Write(zonefix::ProgramLine(console.Traits().notice));
  }
  zonefix::Host host;
  console.Attach(host);
  host.guard = guard;
  host.errors = &errors;
  state.host = &host;
  const int status = zonefix::RunZonefix(state, machine, run);
  state.host = nullptr;
  return status;
}

// Once the screen has ended, what happened stays: on standard output after a terminal's
// screen, on standard error after snapshots, which keep standard output to themselves; with
// --summary=json as one JSON object on standard error, `paths` giving the files it names.
// After a terminal's screen, which leaves the cursor at the start of its last row, the
// lines go below it. The run's held lines go to standard error before it. A summary that
// standard output cannot take (a terminal gone away) goes to standard error, with the write
// error named there; the exit status, which a lost summary turns into "nothing written" only
// after a run that wrote nothing. With --summary=json the summary is one JSON object on
// standard error in place of the lines, `paths` giving the files it names. Every line ends by
// `end_by` and, after a stop, by the stop's `stop_deadline`.
int WriteSummary(zonefix::ProgramState& state, zonefix::MoveRule rule, bool terminal,
                 ErrorLines& errors, const zonefix::RunEndPaths& paths, int status,
                 std::chrono::steady_clock::time_point end_by, double stop_deadline) {
  using namespace zonefix;
  const std::vector<std::string> lines = RunSummaryLines(state, rule);
  std::string summary;
  for (const std::string& line : lines) summary += ProgramLine(line);
  std::string unwritten;  // why the summary could not be written where it belongs
  if (state.options.summary_json) {
    std::string message;  // the lines as one, as the single summary line once read
    for (const std::string& line : lines) message += (message.empty() ? "" : "; ") + line;
    if (terminal)
      unwritten =
          WriteStandard(StandardStream::kOutput, "\n\n", SecondsUntil(end_by), stop_deadline);
    errors.Release(SecondsUntil(end_by), stop_deadline);
    state.ExitStatus = status;
    const std::string failed =
        WriteStandard(StandardStream::kError, RunSummaryJson(state, paths, message),
                      SecondsUntil(end_by), stop_deadline);
    if (!failed.empty()) unwritten = failed;
  } else if (terminal) {
    unwritten = WriteStandard(StandardStream::kOutput, "\n\n", SecondsUntil(end_by), stop_deadline);
    errors.Release(SecondsUntil(end_by), stop_deadline);
    const std::string failed =
        WriteStandard(StandardStream::kOutput, summary, SecondsUntil(end_by), stop_deadline);
    if (!failed.empty()) {
      unwritten = failed;
      WriteStandard(StandardStream::kError, summary, SecondsUntil(end_by), stop_deadline);
    }
  } else {
    errors.Release(SecondsUntil(end_by), stop_deadline);
    unwritten = WriteStandard(StandardStream::kError, summary, SecondsUntil(end_by), stop_deadline);
  }
  if (!unwritten.empty()) {
    WriteStandard(StandardStream::kError, WriteErrorLine(unwritten), SecondsUntil(end_by),
                  stop_deadline);
    // Status 1 says that nothing was written: a lost summary never hides a run that wrote.
    const bool wrote = !state.options.dry_run && state.RecordsFixed > 0;
    if (!wrote) status = std::max(status, kExitNothingDone);
  }
  return status;
}

// The files the summary names: the report `run` leaves, which is removed here when it has no
// row and the run wrote nothing and did not run to its end (a cancel, a refusal), as it would
// only block its name for the next run; and ALLUSERS.DAT's host path.
zonefix::RunEndPaths KeptFiles(const zonefix::ProgramState& state,
                               zonefix::dos::DosMachine& machine, zonefix::RunObjects& run,
                               int status) {
  using namespace zonefix;
  std::unique_ptr<UpdateReport>& report = run.report;
  if (report && report->rows() == 0 && state.RecordsFixed == 0 && status != kExitUpdated) {
    report->Discard();
    report.reset();
  }
  RunEndPaths paths;
  if (report) paths.report = report->path();
  if (!state.UserFilePath.empty()) {
    paths.user_file_host = machine.HostPath(state.UserFilePath).value_or("");
  }
  return paths;
}

// After the summary, on standard error: the hint for a board not found on an unmapped drive,
// from the working directory and the drives mapped; by `end_by` and `stop_deadline`.
void WriteHint(const zonefix::ProgramState& state, const zonefix::dos::DosMachine& machine,
               const zonefix::dos::EnvironmentWithDrives& environment,
               std::chrono::steady_clock::time_point end_by, double stop_deadline) {
  using namespace zonefix;
  HintFacts facts;
  facts.working_directory = machine.logical_working_directory().empty()
                                ? machine.host_working_directory()
                                : machine.logical_working_directory();
  for (int letter = 0; letter < dos::kDriveCount; ++letter) {
    facts.mapped[letter] = !environment.Origin(letter).empty();
  }
  for (const std::string& line : BoardNotFoundHint(state, facts)) {
    WriteStandard(StandardStream::kError, ProgramLine(line), SecondsUntil(end_by), stop_deadline);
  }
}

// Answers --help, --version, wrong arguments and --list-exchanges; anything else runs the
// update (or the undo) once the checks before the screen (update/run/pre_screen_checks.h)
// have passed and the console is open.
int RunProcess(const std::vector<std::string>& arguments) {
  using namespace zonefix;
  auto state = std::make_unique<ProgramState>();
  const CommandLine line = ParseCommandLine(arguments, state->options);
  if (line.action != CommandLineAction::kRun) return AnswerCommandLine(line);

  HostObjects objects = MakeHostObjects();
  // Drives that are disk images are reached through the FAT volumes inside them.
  platform::fat::ImageFileSystem images(std::move(objects.files));
  platform::ReadAheadFileSystem files(images);
  RunObjects run;
  ErrorLines errors;
  const dos::DriveVariables drive_variables(*objects.environment);
  if (const std::optional<int> ended =
          ReadOptionFiles(files, drive_variables, *state, run, errors)) {
    return *ended;
  }
  const dos::EnvironmentWithDrives environment(drive_variables, run.drives);
  state->options.hold_at_record = HoldAtRecord(environment.Get("ZONEFIX_HOLD_AT_RECORD"));
  RunEnd refused = MountImageDrives(images, environment, state->options, errors);
  if (refused != RunEnd::kRunning) return EndBeforeScreen(*state, refused, errors);
  run.images = &images;
  // A file inside an image is guarded as its image is.
  std::unique_ptr<platform::fat::ImageFileGuard> guard;
  if (objects.guard) {
    guard = std::make_unique<platform::fat::ImageFileGuard>(*objects.guard, images);
  }
  dos::DosMachine machine(files, environment, state->DataSegment);
  machine.set_file_guard(guard.get());
  machine.set_error_stream(&errors);
  refused =
      CheckBeforeScreen(files, guard.get(), machine, environment, state->options, run, errors);
  if (refused != RunEnd::kRunning) return EndBeforeScreen(*state, refused, errors);
  std::unique_ptr<platform::Console> console = OpenConsole(environment, run, errors);
  if (!console) return EndBeforeScreen(*state, RunEnd::kTerminalRefused, errors);

  int status = RunOnConsole(*state, machine, run, *console, guard.get(), errors);
  const bool terminal = console->Traits().terminal_output;
  // After a stop the lines keep the stop's deadline too, shared with the screen's last output.
  const double stop_deadline = console->StopWaitDeadline();
  console.reset();
  const auto end_by = EndWriteDeadline();
  const RunEndPaths paths = KeptFiles(*state, machine, run, status);
  status =
      WriteSummary(*state, run.plan.rule, terminal, errors, paths, status, end_by, stop_deadline);
  WriteHint(*state, machine, environment, end_by, stop_deadline);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  zonefix::PrepareHostProcess();
  int status = zonefix::kExitFault;
  try {
    status = RunProcess(zonefix::HostArguments(argc, argv));
  } catch (const std::exception& failure) {
    // Only the host's own set-up can fail here; the run reports its faults on the screen.
    std::fprintf(stderr, "%s", zonefix::ProgramLine(failure.what()).c_str());
  }
  zonefix::HoldClosingConsole();
  return status;
}
