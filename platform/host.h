// Host: the devices one run of the program works on: the cell screen, and each other device
// reached through its interface.
// main builds the real ones once and points ProgramState::host here; tests point it at
// doubles. The DOS machine built over the host's file system is no device of the host: the
// routines that call DOS are handed it.
#pragma once

#include "platform/console/cell_screen.h"
#include "platform/console/clock.h"
#include "platform/console/keyboard.h"
#include "platform/console/output_sink.h"
#include "platform/console/stop_signal.h"
#include "platform/console/tone.h"
#include "platform/files/file_guard.h"

namespace zonefix {

struct Host {
  platform::CellScreen* screen = nullptr;  // text screen, 25 x 80 cells, over a renderer
  platform::Keyboard* keyboard = nullptr;  // keystrokes
  platform::Clock* clock = nullptr;        // time of day in ticks
  platform::Tone* tone = nullptr;          // tone generator
  platform::StopSignal* stop = nullptr;    // operator stop requests
  platform::FileGuard* guard = nullptr;    // user file's holders, lock, backup; may be null
  platform::OutputSink* errors = nullptr;  // standard error, for messages beside the screen
};

}  // namespace zonefix
