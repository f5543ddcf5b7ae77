// Host: the devices one run of the program works on, each reached through its interface.
// main builds the real ones once and points ProgramState::host here; tests point it at
// doubles.
#pragma once

namespace zonefix {

namespace platform {
class Screen;
class Keyboard;
class Clock;
class Tone;
class StopSignal;
class FileGuard;
class OutputSink;
}  // namespace platform

namespace dos {
class DosMachine;  // DOS over the host file system, built on the platform by main
}  // namespace dos

struct Host {
  platform::Screen* screen = nullptr;      // text screen, 25 x 80 cells
  platform::Keyboard* keyboard = nullptr;  // keystrokes
  platform::Clock* clock = nullptr;        // time of day in ticks
  platform::Tone* tone = nullptr;          // tone generator
  platform::StopSignal* stop = nullptr;    // operator stop requests
  dos::DosMachine* dos = nullptr;          // DOS over the host file system
  platform::FileGuard* guard = nullptr;    // user file's holders, lock, backup; may be null
  platform::OutputSink* errors = nullptr;  // standard error, for messages beside the screen
};

}  // namespace zonefix
