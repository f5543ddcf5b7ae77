/*
 * Serves blocking reads, polls and timed waits from one queue, which the host's hooks fill and
 * Take empties from the front.
 */
#include "platform/console/keyboard.h"

#include "platform/console/stop_signal.h"

namespace zonefix::platform {

// With the range {'P', 59, 4}, code 'R' lies two past 'P' and gives 61.
uint8_t ScanOf(std::span<const ScanRange> ranges, int code) {
  for (const ScanRange& range : ranges) {
    if (code >= range.first && code < range.first + range.count) {
      return static_cast<uint8_t>(range.scan + (code - range.first));
    }
  }
  return 0;
}

std::optional<KeyStroke> QueuedKeyboard::ReadKey() {
  for (;;) {
    if (keys_.empty()) Gather();
    if (!keys_.empty()) return Take();
    // Tested only after Gather, so keys read before the end still come out.
    if (ended_) return std::nullopt;
    WaitForInput(kNoDeadline);
  }
}

std::optional<KeyStroke> QueuedKeyboard::PollKey() {
  if (keys_.empty() && !ended_) WaitForInput(Now());
  if (keys_.empty()) Gather();
  if (keys_.empty()) return std::nullopt;
  return Take();
}

bool QueuedKeyboard::WaitForKey(double seconds) {
  const double deadline = Now() + seconds;
  for (;;) {
    if (keys_.empty()) Gather();
    if (!keys_.empty()) return true;
    if (Now() >= deadline) return false;
    // Waiting on ended input can return at once, which would spin this loop until the deadline.
    if (ended_) {
      SleepUntil(deadline);
      return false;
    }
    WaitForInput(deadline);
  }
}

KeyStroke QueuedKeyboard::Take() {
  const KeyStroke key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace zonefix::platform
