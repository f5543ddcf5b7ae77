/*
 * Loads the ProgramState fields that ShowMessage and ClearRows read, then calls them; the row is
 * set separately because ShowMessage moves only the column.
 */
#include "screen/message_rows.h"

#include "platform/console/screen.h"
#include "platform/host.h"
#include "screen/frame.h"

namespace zonefix {

void ShowMessageOnRow(ProgramState& state, int row, Text message) {
  state.host->screen->MoveToRow(row);
  state.MessageText = std::move(message);
  ShowMessage(state);
}

void ClearBand(ProgramState& state, int16_t first, int16_t last) {
  state.FirstRow = first;
  state.LastRow = last;
  ClearRows(state);
}

}  // namespace zonefix
