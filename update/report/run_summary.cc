#include "update/report/run_summary.h"

#include <utility>

#include "errors/run_end.h"
#include "update/report/report.h"

namespace zonefix {

namespace {

// How the run ended: EndReason, where a run that returned without ending counts as updated.
RunEnd EndOf(const ProgramState& state) {
  const auto end = static_cast<RunEnd>(state.EndReason);
  return end == RunEnd::kRunning ? RunEnd::kUpdated : end;
}

// Whether the line of `end` gives the counters (and so does not say "nothing written").
bool GivesCounts(RunEnd end) {
  return end == RunEnd::kUpdated || end == RunEnd::kRestored || end == RunEnd::kServiceError ||
         end == RunEnd::kFault || end == RunEnd::kStopped;
}

// "37 records read, 21 rewritten" (in a dry run "21 to rewrite").
std::string Counts(const ProgramState& state) {
  return std::to_string(state.RecordsRead) + " records read, " +
         std::to_string(state.RecordsFixed) +
         (state.options.dry_run ? " to rewrite" : " rewritten");
}

// What the run did with the phones in other forms, a line for each count that is not 0, as in
// "12 numbers in other forms left alone, see --report". The positional rule leaves the other
// forms alone and moves some phones by position only; the any-form rule (`rule`) moves the
// other forms and leaves alone the phones that move by position only.
std::vector<std::string> OtherFormsLines(const ProgramState& state, MoveRule rule) {
  const bool any_form = rule == MoveRule::kAnyForm;
  const std::pair<int32_t, const char*> counts[] = {
      {any_form ? state.OtherFormsMoved : state.OtherFormsLeftAlone,
       any_form ? " numbers in other forms moved" : " numbers in other forms left alone"},
      {any_form ? state.OtherFormsLeftAlone : state.OtherFormsMoved,
       any_form ? " numbers in other forms left alone" : " numbers moved by position only"},
  };
  std::vector<std::string> lines;
  for (const auto& [count, what] : counts) {
    if (count != 0) lines.push_back(std::to_string(count) + what + ", see --report");
  }
  return lines;
}

}  // namespace

std::vector<std::string> RunSummaryLines(const ProgramState& state, MoveRule rule) {
  RunEndValues values;
  values.path = Utf8FromCp437(state.UserFilePath);
  values.error = std::to_string(state.ServiceError);
  values.fault = std::to_string(state.FaultNumber);
  values.signal = std::to_string(state.ExitStatus - kExitSignalBase);
  values.counts = Counts(state);
  std::vector<std::string> lines = {FillIn(RunEndRowOf(EndOf(state)).summary, values)};
  for (std::string& line : OtherFormsLines(state, rule)) lines.push_back(std::move(line));
  // The backup is what the operator gives --undo, also after a run that failed on the way.
  if (!state.BackupPath.empty()) lines.push_back("the file as it was is in " + state.BackupPath);
  // A run that would have made one but wrote nothing says why there is none; the endings that
  // say "nothing written" need not.
  if (state.BackupDue == TRUE && GivesCounts(EndOf(state))) {
    lines.push_back("no backup made: nothing was rewritten");
  }
  return lines;
}

std::string BoardNotFoundHint(const ProgramState& state, bool drive_c_mapped) {
  const RunEnd end = EndOf(state);
  if (drive_c_mapped || (end != RunEnd::kConfigMissing && end != RunEnd::kUserFileMissing)) {
    return {};
  }
  return "drive C is the host root / since it is not mapped; map it to the board's "
         "drive with ZONEFIX_DRIVE_C=DIRECTORY or --dosbox-conf FILE";
}

}  // namespace zonefix
