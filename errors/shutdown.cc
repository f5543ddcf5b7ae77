#include "errors/shutdown.h"

#include "dos/services.h"
#include "errors/run_end.h"
#include "platform/console/cell_screen.h"
#include "screen/message_rows.h"

namespace zonefix {

void ReportServiceError(ProgramState& state) {
  ClearBand(state, 21, 23);
  RunEndValues values;
  values.code = NumberText(state.ServiceError);
  values.element = NumberText(state.ServiceElement);
  ShowMessageOnRow(state, 22, FillIn(RunEndRowOf(RunEnd::kServiceError).screen, values));
  EndRun(state, RunEnd::kServiceError);
}

void Shutdown(ProgramState& state, dos::DosMachine* dos) {
  if (state.FileHandle != 0 && dos != nullptr) {
    dos::DosClose(*dos, state.FileHandle, state.CloseResult);  // result not examined
  }
  // The end must be reached even when the screen has failed: a fault here is not reported.
  try {
    platform::CellScreen& screen = *state.host->screen;
    screen.MoveCursor(23, 79);
    screen.SetColourPair(7, 0);
    screen.WriteLineEnd();
    screen.Present(platform::PresentReason::kEnd);
  } catch (...) {
  }
}

}  // namespace zonefix
