#include "update/command_line/run_summary.h"

#include "errors/program_end.h"
#include "update/command_line/report.h"

namespace zonefix {

namespace {

// How the run ended, as far as the summary tells ways apart.
enum class Ending {
  kUpdated,
  kConfigMissing,
  kUserFileMissing,
  kCancelled,
  kInputEnded,
  kRefused,
  kServiceError,
  kFault,
  kStopped
};

Ending EndingOf(const ProgramState& state) {
  const int status = state.ExitStatus;
  if (status == kExitUpdated) return Ending::kUpdated;
  if (status == kExitServiceError) return Ending::kServiceError;
  if (status == kExitFault) return Ending::kFault;
  if (status > kExitSignalBase) return Ending::kStopped;
  // Nothing done: the steps of the run sequence in their order.
  if (state.ConfigFound != TRUE) return Ending::kConfigMissing;
  if (state.FileCount == 0) return Ending::kUserFileMissing;
  if (state.KeyboardEnded == TRUE) return Ending::kInputEnded;
  if (state.KeyAnswer == "N" || state.KeyAnswer == Text(1, kEscape)) return Ending::kCancelled;
  return Ending::kRefused;
}

// "37 records read, 21 rewritten" (in a dry run "21 to rewrite").
std::string Counts(const ProgramState& state) {
  return std::to_string(state.RecordsRead) + " records read, " +
         std::to_string(state.RecordsFixed) +
         (state.options.dry_run ? " to rewrite" : " rewritten");
}

// The line for the way the run ended, without the backup it made.
std::string EndingLine(const ProgramState& state) {
  const std::string user_file = Utf8FromCp437(state.UserFilePath);
  std::string line = "zonefix: ";
  switch (EndingOf(state)) {
    case Ending::kUpdated:
      return line + (state.options.dry_run ? "dry run: " : "") + Counts(state) + " in " + user_file;
    case Ending::kConfigMissing:
      return line + "RODEDEZU.DAT not found; nothing written";
    case Ending::kUserFileMissing:
      return line + user_file + " not found; nothing written";
    case Ending::kCancelled:
      return line + "cancelled at the prompt; nothing written";
    case Ending::kInputEnded:
      return line + "end of input at the prompt; nothing written";
    case Ending::kRefused:
      return line + user_file + " refused as unusable; nothing written";
    case Ending::kServiceError:
      return line + "DOS service error " + std::to_string(state.ServiceError) + " after " +
             Counts(state);
    case Ending::kFault:
      return line + "run-time fault " + std::to_string(state.FaultNumber) + " after " +
             Counts(state);
    case Ending::kStopped:
      return line + "stopped by signal " + std::to_string(state.ExitStatus - kExitSignalBase) +
             " after " + Counts(state);
  }
  return line;
}

// What the run did with the phones in other forms, as in "; 12 numbers in other forms left
// alone, see --report"; empty when it listed none. The positional rule leaves the other forms
// alone and moves some phones by position only; the any-form rule moves the other forms and
// leaves alone the phones that move by position only.
std::string OtherFormsPart(const ProgramState& state) {
  const std::string moved = std::to_string(state.OtherFormsMoved);
  const std::string left_alone = std::to_string(state.OtherFormsLeftAlone);
  std::string part;
  if (state.options.any_form) {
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

std::string RunSummary(const ProgramState& state) {
  std::string line = EndingLine(state) + OtherFormsPart(state);
  // The backup is what the operator gives --undo, also after a run that failed on the way.
  if (!state.BackupPath.empty()) line += "; the file as it was is in " + state.BackupPath;
  return line;
}

std::string BoardNotFoundHint(const ProgramState& state, bool drive_c_mapped) {
  const Ending ending = EndingOf(state);
  if (drive_c_mapped || (ending != Ending::kConfigMissing && ending != Ending::kUserFileMissing)) {
    return {};
  }
  return "zonefix: drive C is the host root / since it is not mapped; map it to the board's "
         "drive with ZONEFIX_DRIVE_C=DIRECTORY or --dosbox-conf FILE";
}

}  // namespace zonefix
