// The screen, keyboard, clock, tone and stop doubles wired into a ProgramState's host.
#pragma once

#include "state/program_state.h"
#include "support/fake_clock.h"
#include "support/fake_keyboard.h"
#include "support/fake_screen.h"
#include "support/fake_stop_signal.h"
#include "support/tone_recorder.h"

namespace zonefix::testing {

struct FakeConsole {
  FakeConsole() : keyboard(clock) {}

  // Points the state's screen, keyboard, clock, tone and stop at these doubles.
  void Attach(ProgramState& state) {
    state.host.screen = &screen;
    state.host.keyboard = &keyboard;
    state.host.clock = &clock;
    state.host.tone = &tone;
    state.host.stop = &stop;
  }

  FakeScreen screen;
  FakeClock clock;
  FakeKeyboard keyboard;
  ToneRecorder tone;
  FakeStopSignal stop;
};

}  // namespace zonefix::testing
