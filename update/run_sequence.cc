#include "update/run_sequence.h"

#include "dos/services.h"
#include "errors/program_end.h"
#include "platform/console/screen.h"
#include "platform/host.h"
#include "screen/colours.h"
#include "screen/frame.h"
#include "screen/message_rows.h"
#include "screen/prompt.h"
#include "update/command_line.h"
#include "update/config_lookup.h"
#include "update/exchange_table.h"
#include "update/record_loop.h"

namespace zonefix {

namespace {

constexpr const char* kDefaultUserFilePath = "C:\\WC30\\DATA\\ALLUSERS.DAT";
constexpr int kLabelColumn = 20;

// A label of the working screen, at column 20 of its row.
struct Label {
  int row;
  const char* text;
};

constexpr Label kWorkingLabels[] = {
    {11, "  User's Name: "}, {13, " Calling from: "}, {15, "  Voice Phone: "},
    {17, "   Data Phone: "}, {19, "Records  Read: "}, {21, "Records Fixed: "},
};

// Requests the pair `fore` on `back` through SetColours.
void SetColourRequest(ProgramState& state, int16_t fore, int16_t back) {
  state.ForeColour = fore;
  state.BackColour = back;
  SetColours(state);
}

// Writes `text` at `row`, `column` in the current colours.
void WriteAt(ProgramState& state, int row, int column, const Text& text) {
  state.host->screen->MoveCursor(row, column);
  state.host->screen->WriteText(text);
}

// Pauses `seconds` seconds, or until a key.
void PauseSeconds(ProgramState& state, int16_t seconds) {
  state.PauseSeconds = seconds;
  Pause(state);
}

// Ends the run with nothing written, leaving `message` on `row`.
[[noreturn]] void EndWithNothingDone(ProgramState& state, int row, Text message) {
  ShowMessageOnRow(state, row, std::move(message));
  EndRun(state, kExitNothingDone);
}

// Clears the screen, builds the exchange table and asks the DOS version.
void StartUp(ProgramState& state) {
  state.host->screen->ClearScreen();
  BuildExchangeTable(state);
  dos::DosVersion(*state.host->dos, state.DosVersionNumber);
}

// Draws the title frame with the program's three title lines and the banner on row 7.
void ShowTitle(ProgramState& state) {
  state.TitleLines = {
      ProgramVersion(),
      "Moves bulletin-board users' phone numbers to their new area code",
      "Area code " + state.OldAreaCode + " becomes " + state.NewAreaCode + " for " +
          CounterText(state.ExchangeCount) + " exchanges",
  };
  ShowTitleFrame(state);
  SetColourRequest(state, 15, 0);
  ShowMessageOnRow(state, 7,
                   "Telephone Area Code Updater: " + state.OldAreaCode + " = " + state.OldAreaCode +
                       "/" + state.NewAreaCode);
}

// Asks "OK to proceed [Y/n]: "; true when the operator goes on. "N", Escape and the end of
// the input all cancel.
bool OperatorConfirms(ProgramState& state) {
  ClearBand(state, 11, 23);
  WriteAt(state, 11, kLabelColumn, " Original Area Code: " + state.OldAreaCode);
  WriteAt(state, 13, kLabelColumn, " Creating Area Code: " + state.NewAreaCode);
  WriteAt(state, 15, kLabelColumn, "OK to proceed [Y/n]: ");
  state.AllowedKeys = Text("YN") + kCarriageReturn;
  PromptKey(state);
  return state.KeyboardEnded != TRUE && state.KeyAnswer != "N" &&
         state.KeyAnswer != Text(1, kEscape);
}

// Lays out the six labels of the working screen and the two counters at 0.
void ShowWorkingScreen(ProgramState& state) {
  ClearBand(state, 11, 23);
  SetColourRequest(state, 7, 0);
  for (const Label& label : kWorkingLabels) WriteAt(state, label.row, kLabelColumn, label.text);
  SetColourRequest(state, 15, 0);
  WriteAt(state, 19, 35, "0");
  WriteAt(state, 21, 35, "0");
}

}  // namespace

void RunSequence(ProgramState& state) {
  StartUp(state);
  state.UserFilePath = kDefaultUserFilePath;
  SetColourRequest(state, 15, 0);
  ShowTitle(state);

  if (!LocateConfigFile(state)) {
    ClearBand(state, 6, 23);
    EndWithNothingDone(state, 13, "Unable to locate RODEDEZU.DAT -- nothing done.");
  }
  state.ConfigFound = TRUE;
  ReadBoardConfig(state);
  dos::DosCountFiles(*state.host->dos, WithNul(state.UserFilePath), state.FileCount);
  if (state.FileCount == 0) EndWithNothingDone(state, 12, "UNABLE TO LOCATE " + state.UserFilePath);

  if (!OperatorConfirms(state)) {
    ShowMessageOnRow(state, 18, "CANCELLED AT OPERATOR'S REQUEST");
    PauseSeconds(state, 3);
    EndRun(state, kExitNothingDone);
  }

  ShowWorkingScreen(state);
  UpdateAllRecords(state);
  ShowMessageOnRow(state, 23,
                   state.options.dry_run ? "Dry run -- no records were written"
                                         : "Telephone Area Codes Updated");
  PauseSeconds(state, 3);
  state.host->screen->SetColourPair(7, 0);
  state.host->screen->ClearScreen();
  EndRun(state, kExitUpdated);
}

int RunZonefix(ProgramState& state) {
  return RunToEnd(state, RunSequence);
}

}  // namespace zonefix
