// Colours adapted to the display.
#pragma once

#include <cstdint>

#include "state/program_state.h"

namespace zonefix {

// What ProbeDisplay finds, in the order it returns the values.
struct DisplayProbe {
  uint16_t video_mode = 0;     // current video mode
  uint16_t columns = 0;        // text columns
  uint16_t rows = 0;           // text rows
  uint16_t memory_kb = 0;      // display memory in kilobytes (EGA class only)
  uint16_t adapter_flags = 0;  // 0 when no display adapter was recognised
};

// Probes the host display; AdapterFlags is 0 for a monochrome adaptation.
DisplayProbe ProbeDisplay(ProgramState& state);

// Adapts ForeColour and BackColour to the display and makes them the current colours.
void SetColours(ProgramState& state);

}  // namespace zonefix
