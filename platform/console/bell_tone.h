// Tones on the host: the terminal bell, or nothing where there is no terminal.
#pragma once

#include "platform/console/terminal_renderer.h"
#include "platform/console/tone.h"

namespace zonefix::platform {

// Rings the terminal bell for every tone; a terminal has no pitch or length to give it.
class BellTone : public Tone {
 public:
  explicit BellTone(TerminalRenderer& renderer) : renderer_(renderer) {}
  void Sound(int, int) override { renderer_.Bell(); }

 private:
  TerminalRenderer& renderer_;
};

// Sounds nothing: the output is not a terminal.
class SilentTone : public Tone {
 public:
  void Sound(int, int) override {}
};

}  // namespace zonefix::platform
