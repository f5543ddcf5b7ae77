// The host keyboard: keystrokes as the PC BIOS gives them, a character code and a scan code.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>

namespace zonefix::platform {

struct KeyStroke {
  uint8_t character = 0;  // 0 for keys without a character (cursor and function keys)
  uint8_t scan = 0;       // PC scan code (Up 72, Down 80, Left 75, Right 77, F1 59 ...)
};

// PC scan codes of the keys every host keyboard gives by name; F1 to F10 run on from F1.
inline constexpr uint8_t kScanEscape = 1, kScanBackspace = 14, kScanTab = 15, kScanEnter = 28,
                         kScanF1 = 59, kScanHome = 71, kScanUp = 72, kScanPageUp = 73,
                         kScanLeft = 75, kScanRight = 77, kScanEnd = 79, kScanDown = 80,
                         kScanPageDown = 81, kScanInsert = 82, kScanDelete = 83, kScanF11 = 133,
                         kScanF12 = 134;

// Code `first` of some naming of keys (a sequence's letter or number, a virtual key) and the
// `count - 1` codes after it stand for the keys with scan codes from `scan` on.
struct ScanRange {
  int first = 0;
  uint8_t scan = 0;
  int count = 1;
};

// The scan code that `ranges` give `code`, or 0 for none.
uint8_t ScanOf(std::span<const ScanRange> ranges, int code);

// Abstract so that tests can script keystrokes.
class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Waits for one keystroke; nullopt once the input has ended and no key is left.
  virtual std::optional<KeyStroke> ReadKey() = 0;
  // Takes a waiting keystroke without waiting; nullopt when none waits.
  virtual std::optional<KeyStroke> PollKey() = 0;
  // Waits up to `seconds` for a keystroke to be waiting; true when one waits (it is not taken).
  virtual bool WaitForKey(double seconds) = 0;
};

// A keyboard whose host turns its input into a queue of keystrokes: the three calls, written
// once over the host's clock, waits and decoding.
class QueuedKeyboard : public Keyboard {
 public:
  std::optional<KeyStroke> ReadKey() final;
  std::optional<KeyStroke> PollKey() final;
  // At the end of the input no key can come: it sleeps out the time and answers false.
  bool WaitForKey(double seconds) final;

 protected:
  // Queues a keystroke behind those not yet taken.
  void Push(const KeyStroke& key) { keys_.push_back(key); }
  // Queues every byte of `bytes` as a keystroke of its own with scan code 0, as input that is
  // no terminal's gives them.
  void PushBytes(std::string_view bytes) {
    for (const char byte : bytes) Push(KeyStroke{static_cast<uint8_t>(byte), 0});
  }
  // True once the input has ended: no more comes than what has been taken in.
  bool ended() const { return ended_; }
  void MarkEnded() { ended_ = true; }

 private:
  // Seconds on the host's clock, which deadlines are given on.
  virtual double Now() = 0;
  // Turns the input at hand into keystrokes; called when none is queued.
  virtual void Gather() {}
  // Waits until input is at hand or the input has ended, or until `deadline` (kNoDeadline:
  // without limit; passed: it only looks), taking in what came. A pending stop throws
  // StopSignalled.
  virtual void WaitForInput(double deadline) = 0;
  // Sleeps until `deadline`; a pending stop throws StopSignalled.
  virtual void SleepUntil(double deadline) = 0;

  // Takes the front keystroke; one must be queued.
  KeyStroke Take();

  std::deque<KeyStroke> keys_;  // decoded and not yet taken
  bool ended_ = false;
};

}  // namespace zonefix::platform
