// The two screen steps every report and the run sequence are built of.
#pragma once

#include "state/program_state.h"

namespace zonefix {

// Puts the cursor on `row` and shows `message` there centred, through MessageText.
void ShowMessageOnRow(ProgramState& state, int row, Text message);

// Blanks the inside of the frame on rows `first` to `last`, through FirstRow and LastRow.
void ClearBand(ProgramState& state, int16_t first, int16_t last);

}  // namespace zonefix
