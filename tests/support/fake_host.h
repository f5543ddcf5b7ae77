// The screen, keyboard, clock, tone and stop doubles wired into a ProgramState's host.
#pragma once

#include "platform/host.h"
#include "state/program_state.h"
#include "support/fake_clock.h"
#include "support/fake_keyboard.h"
#include "support/fake_screen.h"
#include "support/fake_stop_signal.h"
#include "support/tone_recorder.h"

namespace zonefix::testing {

struct FakeConsole {
  FakeConsole() : keyboard(clock) {}

  // Points the state's screen, keyboard, clock, tone and stop at these doubles; a state
  // not yet wired to a host gets this console's own.
  void Attach(ProgramState& state) {
    if (state.host == nullptr) state.host = &host;
    state.host->screen = &screen;
    state.host->keyboard = &keyboard;
    state.host->clock = &clock;
    state.host->tone = &tone;
    state.host->stop = &stop;
  }

  FakeScreen screen;
  FakeClock clock;
  FakeKeyboard keyboard;
  ToneRecorder tone;
  FakeStopSignal stop;
  Host host;  // the host of a state that has none of its own
};

}  // namespace zonefix::testing
