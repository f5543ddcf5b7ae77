// The host tone generator.
#pragma once

namespace zonefix::platform {

// Abstract so that tests can record the tones.
class Tone {
 public:
  virtual ~Tone() = default;

  // Sounds a tone of `frequency` hertz for `ticks` clock ticks of 1/18.2 s.
  virtual void Sound(int frequency, int ticks) = 0;
};

}  // namespace zonefix::platform
