// Tones on the host: the terminal bell, or nothing where there is no terminal.
#pragma once

#include "platform/console/cell_screen.h"
#include "platform/console/terminal_renderer.h"
#include "platform/console/tone.h"

namespace zonefix::platform {

// Rings the terminal bell for every tone, after the frame `screen` holds back, if any; a
// terminal has no pitch or length to give it.
class BellTone : public Tone {
 public:
  BellTone(CellScreen& screen, TerminalRenderer& renderer) : screen_(screen), renderer_(renderer) {}
  void Sound(int, int) override {
    screen_.PresentHeld();
    renderer_.Bell();
  }

 private:
  CellScreen& screen_;
  TerminalRenderer& renderer_;
};

// Sounds nothing: the output is not a terminal.
class SilentTone : public Tone {
 public:
  void Sound(int, int) override {}
};

}  // namespace zonefix::platform
