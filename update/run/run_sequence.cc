#include "update/run/run_sequence.h"

#include "dos/services.h"
#include "errors/run_to_end.h"
#include "platform/console/screen.h"
#include "platform/host.h"
#include "screen/colours.h"
#include "screen/frame.h"
#include "screen/message_rows.h"
#include "screen/prompt.h"
#include "update/command_line/command_line.h"
#include "update/plan/exchange_table.h"
#include "update/record_loop/undo_loop.h"
#include "update/record_loop/update_loop.h"
#include "update/run/config_lookup.h"
#include "update/user_file/file_safety.h"
#include "update/user_file/user_file_place.h"
#include "update/working_screen/working_screen.h"

namespace zonefix {

namespace {

// The columns a centred message may take: 2 to 78, inside the frame.
constexpr std::size_t kWorkingColumns = 77;

// The data directory of a board whose configuration names none.
constexpr const char* kDefaultDataDirectory = "C:\\WC30\\DATA\\";

// Pauses `seconds` seconds, or until a key.
void PauseSeconds(ProgramState& state, int16_t seconds) {
  state.PauseSeconds = seconds;
  Pause(state);
}

// Clears the screen, builds the exchange table of `plan` and asks the DOS version.
void StartUp(ProgramState& state, dos::DosMachine& dos, const SplitPlan& plan) {
  state.host->screen->ClearScreen();
  BuildExchangeTable(state, plan);
  dos::DosVersion(dos, state.DosVersionNumber);
}

// Draws the title frame with the program's three title lines and the banner on row 7; an
// undo's say that it puts the phones back.
void ShowTitle(ProgramState& state, bool undo) {
  state.TitleLines = {
      ProgramVersion(),
      undo ? "Puts bulletin-board users' phone numbers back from a backup"
           : "Moves bulletin-board users' phone numbers to their new area code",
      undo ? "Area code " + state.NewAreaCode + " goes back to " + state.OldAreaCode +
                 " where the backup has it"
           : "Area code " + state.OldAreaCode + " becomes " + state.NewAreaCode + " for " +
                 CounterText(state.ExchangeCount) + " exchanges",
  };
  ShowTitleFrame(state);
  SetColourRequest(state, 15, 0);
  ShowMessageOnRow(
      state, 7,
      undo ? "Telephone Area Code Undo: " + state.NewAreaCode + " back to " + state.OldAreaCode
           : "Telephone Area Code Updater: " + state.OldAreaCode + " = " + state.OldAreaCode + "/" +
                 state.NewAreaCode);
}

// Names on row 9 the backup an undo puts the phones back from: its host path, or its last
// name when the path does not fit; bytes outside ASCII shown as "?".
void ShowUndoBackup(ProgramState& state) {
  const std::string& path = state.options.undo_path;
  const std::string label = "Putting phones back from: ";
  std::string name = path;
  if (label.size() + name.size() > kWorkingColumns) {
    name = path.substr(path.find_last_of("/\\") + 1);
  }
  if (label.size() + name.size() > kWorkingColumns) {
    name = "..." + name.substr(name.size() - (kWorkingColumns - label.size() - 3));
  }
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  ClearBand(state, 9, 9);
  ShowMessageOnRow(state, 9, label + name);
}

// Asks "OK to proceed [Y/n]: " below the user file's `place`; true when the operator goes
// on. "N", Escape and the end of the input all cancel, and so does Enter for a user file
// outside the board's directory. An undo turns the two area codes round.
bool OperatorConfirms(ProgramState& state, bool undo, const UserFilePlace& place) {
  ClearBand(state, kBandFirstRow, kBandLastRow);
  WriteAt(state, 11, kLabelColumn,
          " Original Area Code: " + (undo ? state.NewAreaCode : state.OldAreaCode));
  WriteAt(state, 13, kLabelColumn,
          " Creating Area Code: " + (undo ? state.OldAreaCode : state.NewAreaCode));
  ShowUserFilePlace(state, place);
  WriteAt(state, 15, kLabelColumn, "OK to proceed [Y/n]: ");
  state.AllowedKeys = Text("YN") + kCarriageReturn;
  PromptKey(state);
  const bool enter_cancels = place.outside && state.KeyAnswer == Text(1, kCarriageReturn);
  return state.KeyboardEnded != TRUE && state.KeyAnswer != "N" &&
         state.KeyAnswer != Text(1, kEscape) && !enter_cancels;
}

}  // namespace

void RunSequence(ProgramState& state, dos::DosMachine& dos, const RunObjects& run) {
  StartUp(state, dos, run.plan);
  state.UserFilePath = kDefaultDataDirectory + Text(kUserFileName);
  SetColourRequest(state, 15, 0);
  const bool undo = run.undo != nullptr;
  ShowTitle(state, undo);

  if (!LocateConfigFile(state, dos)) {
    NoteConfigLookedAt(state, dos);
    RefuseRun(state, RunEnd::kConfigMissing, {}, kBelowTitleRow);
  }
  state.ConfigFound = TRUE;
  ReadBoardConfig(state, dos);
  // The guard's lines and the summary name the image a user file lies in.
  if (run.images != nullptr) {
    state.UserFileImage = run.images->ImageOf(dos.HostPath(state.UserFilePath).value_or(""));
  }
  if (undo) ShowUndoBackup(state);
  dos::DosCountFiles(dos, WithNul(state.UserFilePath), state.FileCount);
  if (state.FileCount == 0) {
    NoteUserFileLookedAt(state, dos);
    ShowMessageOnRow(state, 12, EndScreenLine(state, RunEnd::kUserFileMissing));
    EndRun(state, RunEnd::kUserFileMissing);
  }
  CheckUserFileBeforePrompt(state, dos);
  const UserFilePlace place = FindUserFilePlace(state, dos);
  // A run that stopped part-way before this one: its backup, for the records it left torn.
  const std::unique_ptr<UndoBackup> stopped_run = FindStoppedRun(state, dos, run.plan);

  if (!OperatorConfirms(state, undo, place)) {
    const RunEnd end = state.KeyboardEnded == TRUE ? RunEnd::kInputEnded : RunEnd::kCancelled;
    ShowNotice(state, EndScreenLine(state, end));
    PauseSeconds(state, 3);
    EndRun(state, end);
  }
  // A board that came online while the prompt waited is refused before anything is written.
  RefuseIfUserFileInUse(state, dos, InUseCheck::kAfterAnswer);

  ShowWorkingScreen(state);
  if (run.undo != nullptr) {
    UndoAllRecords(state, dos, run.plan, *run.undo, run.report.get());
  } else {
    UpdateAllRecords(state, dos, run.plan, run.report.get(), stopped_run.get());
  }
  const RunEnd end = state.options.dry_run ? RunEnd::kDryRun
                     : run.undo != nullptr ? RunEnd::kRestored
                                           : RunEnd::kUpdated;
  ShowMessageOnRow(state, kBandLastRow, EndScreenLine(state, end));
  PauseSeconds(state, 3);
  state.host->screen->SetColourPair(7, 0);
  state.host->screen->ClearScreen();
  EndRun(state, end);
}

int RunZonefix(ProgramState& state, dos::DosMachine& dos, const RunObjects& run) {
  return RunToEnd(state, &dos,
                  [&dos, &run](ProgramState& running) { RunSequence(running, dos, run); });
}

}  // namespace zonefix
