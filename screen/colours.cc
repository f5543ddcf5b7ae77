#include "screen/colours.h"

#include "platform/console/cell_screen.h"
#include "platform/host.h"

namespace zonefix {

namespace {

// What the probe answers on this host when it finds a colour display.
constexpr uint16_t kColourAdapterFound = 0x10;

// Limits a pair to normal, bright, blinking and reverse video.
void AdaptForMonochrome(int16_t& fore, int16_t& back) {
  if (fore <= 7) {
    fore = 7;
  } else if (fore <= 15) {
    fore = 15;
  } else {
    fore = 31;
  }
  if (back < 7) {
    back = 0;
  } else {
    back = 7;
    fore = 0;  // reverse video overrides the foreground
  }
}

// Turns white into light cyan, bright white into yellow and black into blue.
void AdaptForColour(int16_t& fore, int16_t& back) {
  if (fore == 31) {
    fore = 30;
  } else if (fore == 15) {
    fore = 14;
  } else if (fore == 7) {
    fore = 11;
  }
  if (back == 0) back = 1;
}

}  // namespace

DisplayProbe ProbeDisplay(ProgramState& state) {
  // The host display stands in for the PC adapter: a colour terminal counts as a colour
  // adapter found; a monochrome or headless output counts as none.
  DisplayProbe probe;
  probe.video_mode = 3;
  probe.columns = platform::kScreenColumns;
  probe.rows = platform::kScreenRows;
  probe.memory_kb = 256;
  const platform::CellScreen* screen = state.host->screen;
  probe.adapter_flags = screen != nullptr && screen->ColourDisplay() ? kColourAdapterFound : 0;
  return probe;
}

void SetColours(ProgramState& state) {
  const DisplayProbe probe = ProbeDisplay(state);
  if (probe.adapter_flags == 0) {
    AdaptForMonochrome(state.ForeColour, state.BackColour);
  } else {
    AdaptForColour(state.ForeColour, state.BackColour);
  }
  state.host->screen->SetColourPair(state.ForeColour, state.BackColour);
}

}  // namespace zonefix
