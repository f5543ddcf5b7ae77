// Test double of the tone generator: records every tone.
#pragma once

#include <vector>

#include "platform/console/tone.h"

namespace zonefix::testing {

class ToneRecorder : public platform::Tone {
 public:
  struct Played {
    int frequency;
    int ticks;
    bool operator==(const Played&) const = default;
  };
  void Sound(int frequency, int ticks) override { played.push_back({frequency, ticks}); }

  std::vector<Played> played;  // tones in the order sounded
};

}  // namespace zonefix::testing
