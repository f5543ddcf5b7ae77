// Test double of the keyboard: a script of keystrokes, each available from a given time.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/console/keyboard.h"
#include "support/fake_clock.h"

namespace zonefix::testing {

class FakeKeyboard : public platform::Keyboard {
 public:
  struct ScriptedKey {
    platform::KeyStroke key;
    double at = 0;  // time of day from which the key waits in the buffer
  };

  explicit FakeKeyboard(FakeClock& clock) : clock_(clock) {}

  // Adds a key with a character (scan code 0), waiting from time `at` (0: at once).
  void Type(char character, double at = 0) {
    script.push_back({{static_cast<uint8_t>(character), 0}, at});
  }
  // Adds every character of a text, all waiting at once.
  void TypeText(const char* text) {
    for (; *text; ++text) Type(*text);
  }
  // Adds a key without a character, such as a cursor key.
  void TypeScan(uint8_t scan, double at = 0) { script.push_back({{0, scan}, at}); }

  // Waits for the next key, moving the clock to its time; nullopt when the script is over.
  std::optional<platform::KeyStroke> ReadKey() override {
    if (script.empty()) return std::nullopt;
    if (script.front().at > clock_.now) clock_.now = script.front().at;
    return Take();
  }
  std::optional<platform::KeyStroke> PollKey() override {
    ++polls;
    if (!Waiting()) return std::nullopt;
    return Take();
  }
  // Moves the clock by `seconds`, or to the time of the next key if that comes sooner.
  bool WaitForKey(double seconds) override {
    ++waits;
    if (Waiting()) return true;
    const double until = clock_.now + seconds;
    if (!script.empty() && script.front().at <= until) {
      clock_.now = script.front().at;
      return true;
    }
    clock_.now = until;
    return false;
  }

  std::deque<ScriptedKey> script;             // keys not yet taken, in order
  std::vector<platform::KeyStroke> consumed;  // keys taken, in order
  long polls = 0;                             // PollKey calls
  long waits = 0;                             // WaitForKey calls

 private:
  bool Waiting() const { return !script.empty() && script.front().at <= clock_.now; }
  platform::KeyStroke Take() {
    platform::KeyStroke key = script.front().key;
    script.pop_front();
    consumed.push_back(key);
    return key;
  }

  FakeClock& clock_;
};

}  // namespace zonefix::testing
