#include "screen/prompt.h"

#include <cmath>
#include <optional>

#include "platform/console/cell_screen.h"
#include "platform/console/clock.h"
#include "platform/console/keyboard.h"
#include "platform/console/stop_signal.h"
#include "platform/console/tone.h"
#include "platform/host.h"

namespace zonefix {

namespace {

constexpr int kBeepTicks = 2;

// The clock in tenths of a second, 0-999: time x 10 rounded half to even, modulo 1000.
int ClockReading(platform::Clock& clock) {
  const double tenths = std::nearbyint(clock.TimeOfDay() * 10.0);
  return static_cast<int>(static_cast<long long>(tenths) % 1000);
}

// Waits until the clock reading differs from `reference`, sleeping between readings.
void AwaitNextReading(ProgramState& state, int reference) {
  platform::Clock& clock = *state.host->clock;
  platform::Keyboard& keyboard = *state.host->keyboard;
  while (ClockReading(clock) == reference) {
    platform::ThrowIfStopRequested(state.host->stop);
    // A keystroke only ends the pause at the next change of the reading, so once one
    // waits the rest of the tick is slept rather than asked of the keyboard again.
    if (keyboard.WaitForKey(clock.SecondsToNextTick())) clock.Sleep(clock.SecondsToNextTick());
  }
}

}  // namespace

bool ReadKey(ProgramState& state, Text& character, uint8_t& scan) {
  platform::ThrowIfStopRequested(state.host->stop);
  const std::optional<platform::KeyStroke> key = state.host->keyboard->ReadKey();
  platform::ThrowIfStopRequested(state.host->stop);
  if (!key) return false;
  character = Text(1, static_cast<char>(key->character));
  scan = key->scan;
  return true;
}

void PromptKey(ProgramState& state) {
  platform::CellScreen& screen = *state.host->screen;
  for (;;) {
    state.KeyAnswer.assign(1, ' ');
    screen.SetCursorVisible(true);
    screen.Present(platform::PresentReason::kBeforeKey);
    Text character;
    uint8_t scan = 0;
    if (!ReadKey(state, character, scan)) {
      state.KeyboardEnded = TRUE;
      state.KeyAnswer.clear();
      break;
    }
    state.KeyAnswer = character;
    if (state.KeyAnswer[0] == kEscape) break;
    if (!state.AllowedKeys.empty()) {
      state.KeyAnswer = UpperCase(state.KeyAnswer);
      if (state.AllowedKeys.find(state.KeyAnswer[0]) == Text::npos) continue;
      state.AllowedKeys.clear();
    }
    screen.WriteText(state.KeyAnswer);
    break;
  }
  screen.SetCursorVisible(false);
}

void Pause(ProgramState& state) {
  state.host->screen->Present(platform::PresentReason::kBeforePause);
  // PauseSeconds becomes the 16-bit count of tenths still to wait.
  state.PauseSeconds = static_cast<int16_t>(state.PauseSeconds * 10);
  if (state.PauseSeconds < 1) return;
  while (state.PauseSeconds > 0) {
    AwaitNextReading(state, ClockReading(*state.host->clock));
    --state.PauseSeconds;
    if (state.host->keyboard->PollKey()) state.PauseSeconds = 0;
  }
}

void Beep(ProgramState& state) {
  state.host->tone->Sound(state.BeepFrequency, kBeepTicks);
}

}  // namespace zonefix
