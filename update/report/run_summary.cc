#include "update/report/run_summary.h"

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

// What the run did with the phones in other forms, as in "; 12 numbers in other forms left
// alone, see --report"; empty when it listed none. The positional rule leaves the other forms
// alone and moves some phones by position only; the any-form rule moves the other forms and
// leaves alone the phones that move by position only.
std::string OtherFormsPart(const ProgramState& state, MoveRule rule) {
  const std::string moved = std::to_string(state.OtherFormsMoved);
  const std::string left_alone = std::to_string(state.OtherFormsLeftAlone);
  std::string part;
  if (rule == MoveRule::kAnyForm) {
    if (state.OtherFormsMoved != 0) part = moved + " numbers in other forms moved";
    if (state.OtherFormsLeftAlone != 0) {
      part += part.empty() ? left_alone + " numbers in other forms left alone"
                           : ", " + left_alone + " left alone";
    }
  } else {
    if (state.OtherFormsLeftAlone != 0) part = left_alone + " numbers in other forms left alone";
    if (state.OtherFormsMoved != 0) {
      part += part.empty() ? moved + " numbers moved by position only"
                           : ", " + moved + " moved by position only";
    }
  }
  return part.empty() ? part : "; " + part + ", see --report";
}

}  // namespace

std::string RunSummary(const ProgramState& state, MoveRule rule) {
  RunEndValues values;
  values.path = Utf8FromCp437(state.UserFilePath);
  if (!state.UserFileImage.empty()) values.path += " inside " + state.UserFileImage;
  values.error = std::to_string(state.ServiceError);
  values.fault = std::to_string(state.FaultNumber);
  values.signal = std::to_string(state.ExitStatus - kExitSignalBase);
  values.counts = Counts(state);
  std::string line =
      FillIn(RunEndRowOf(EndOf(state)).summary, values) + OtherFormsPart(state, rule);
  // The backup is what the operator gives --undo, also after a run that failed on the way.
  if (!state.BackupPath.empty()) line += "; the file as it was is in " + state.BackupPath;
  // A run that would have made one but wrote nothing says why there is none; the endings that
  // say "nothing written" need not.
  if (state.BackupDue == TRUE && GivesCounts(EndOf(state))) {
    line += "; no backup made: nothing was rewritten";
  }
  return line;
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
