/*
 * Reports a run-time fault to the operator and ends the run by throwing RunEnded. ErrorTrap
 * records the reason and exit status, sounds two tones and leaves the fault in
 * ProgramState::FaultNumber, where both reports read it. Each report leaves by the throw, so
 * control does not come back to ErrorTrap from either.
 */
#include "errors/error_trap.h"

#include "errors/fault_numbers.h"
#include "errors/run_end.h"
#include "platform/console/screen.h"
#include "screen/frame.h"
#include "screen/message_rows.h"
#include "screen/prompt.h"

namespace zonefix {

namespace {

constexpr int16_t kLastGeneralFault = 69;

// The instruction shown for a disk fault; faults above 72 have no instruction of their own.
Text DiskFaultText(int16_t fault) {
  switch (fault) {
    case kFaultAccessDenied:
      return "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY";
    case kFaultNotReady:
      return "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER";
    case kFaultBadMedium:
      return "FAULTY FLOPPY DISK - PLEASE USE ANOTHER";
    default:
      return "UNEXPECTED DISK FAULT" + NumberText(fault);
  }
}

// Gives the operator up to 15 seconds, or until a key, to note the report.
void PauseFifteenSeconds(ProgramState& state) {
  state.PauseSeconds = 15;
  Pause(state);
}

}  // namespace

void ErrorTrap(ProgramState& state, int16_t fault) {
  // Reason and status are set before anything is drawn: if the screen fails below, RunToEnd goes
  // straight to Shutdown and returns the status set here.
  state.EndReason = static_cast<int16_t>(RunEnd::kFault);
  state.ExitStatus = RunEndRowOf(RunEnd::kFault).status;
  ClearBand(state, 20, 23);
  state.BeepFrequency = 660;
  Beep(state);
  state.BeepFrequency = 550;
  Beep(state);
  state.FaultNumber = fault;
  // ShowTraceback does not return, so ShowDiskFault is reached from 70 up: 57 takes the first
  // report, 71 the second.
  if (state.FaultNumber <= kLastGeneralFault) ShowTraceback(state);
  ShowDiskFault(state);
}

void ShowTraceback(ProgramState& state) {
  RunEndValues values;
  values.fault = NumberText(state.FaultNumber);
  ShowMessageOnRow(state, 21, FillIn(RunEndRowOf(RunEnd::kFault).screen, values));
  ClearBand(state, 22, 23);
  ShowMessageOnRow(state, 22, ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<");
  ShowMessageOnRow(state, 23, " Program will terminate in 15 seconds - or strike any key ");
  PauseFifteenSeconds(state);
  throw RunEnded{};
}

void ShowDiskFault(ProgramState& state) {
  state.MessageText = DiskFaultText(state.FaultNumber);
  ClearBand(state, 22, 23);
  state.host->screen->MoveToRow(22);
  ShowMessage(state);
  // A fault above 72 gets no pause: the run ends as soon as its text is shown.
  if (state.FaultNumber <= kFaultBadMedium) {
    state.host->screen->SetColourPair(7, 0);
    ShowMessageOnRow(state, 23, "Program will terminate in 15 seconds - or strike any key");
    PauseFifteenSeconds(state);
  }
  throw RunEnded{};
}

}  // namespace zonefix
