// Title frame, centred message line and clearing of row bands.
#pragma once

#include "state/program_state.h"

namespace zonefix {

// Writes MessageText (cut to 76 characters in place) centred on column 40 of the cursor's row.
void ShowMessage(ProgramState& state);

// Clears the screen and draws the double-line frame, the title lines and their separator.
void ShowTitleFrame(ProgramState& state);

// Fills columns 2-78 of rows FirstRow to LastRow with blanks in the current colours.
void ClearRows(ProgramState& state);

}  // namespace zonefix
