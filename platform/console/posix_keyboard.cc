/*
 * Moves input through two queues: reads append raw bytes, Decode turns them into keystrokes, and
 * ReadKey and PollKey take those from the front. One read can bring several keys or only part of
 * one, so keys are decoded before a call concludes that none waits.
 */
#include "platform/console/posix_keyboard.h"

#include "platform/console/key_decoder.h"
#include "platform/console/posix_wait.h"

namespace zonefix::platform {

namespace {

// How long the rest of a key sequence may take after its ESC before ESC counts as a key.
constexpr double kEscapeSeconds = 0.04;

}  // namespace

std::optional<KeyStroke> PosixKeyboard::ReadKey() {
  for (;;) {
    Decode();
    if (!keys_.empty()) return Take();
    // Tested after the queue, so that keys from the last bytes are handed out before the end is
    // reported.
    if (ended_) return std::nullopt;
    WaitReadable(fd_, kNoDeadline, stop_, sys_);
    Read();
  }
}

std::optional<KeyStroke> PosixKeyboard::PollKey() {
  // A deadline of now makes the wait a single poll that returns at once.
  if (keys_.empty() && !ended_ && WaitReadable(fd_, MonotonicSeconds(sys_), stop_, sys_)) Read();
  Decode();
  if (keys_.empty()) return std::nullopt;
  return Take();
}

bool PosixKeyboard::WaitForKey(double seconds) {
  const double deadline = MonotonicSeconds(sys_) + seconds;
  for (;;) {
    Decode();
    if (!keys_.empty()) return true;
    if (MonotonicSeconds(sys_) >= deadline) return false;
    if (ended_) {
      SleepUntil(deadline, stop_, sys_);
      return false;
    }
    if (WaitReadable(fd_, deadline, stop_, sys_)) Read();
  }
}

void PosixKeyboard::Read() {
  if (!ReadInto(fd_, bytes_, stop_, sys_)) ended_ = true;
}

void PosixKeyboard::Decode() {
  if (input_ == KeyInput::kBytes) {
    for (char byte : bytes_) keys_.push_back(KeyStroke{static_cast<uint8_t>(byte), 0});
    bytes_.clear();
    return;
  }
  while (!bytes_.empty()) {
    DecodedKey decoded = DecodeKey(bytes_, ended_);
    if (decoded.consumed == 0) {
      const std::size_t before = bytes_.size();
      if (WaitReadable(fd_, MonotonicSeconds(sys_) + kEscapeSeconds, stop_, sys_)) Read();
      // Growth of the buffer decides, since a read that meets the end of input adds nothing.
      if (bytes_.size() > before) continue;
      decoded = DecodeKey(bytes_, true);
    }
    bytes_.erase(0, decoded.consumed);
    if (decoded.key) keys_.push_back(*decoded.key);
  }
}

std::optional<KeyStroke> PosixKeyboard::Take() {
  // The queue must not be empty; both callers check first.
  const KeyStroke key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace zonefix::platform
