/*
 * Turns bytes from a descriptor into key strokes: Read appends to bytes_, Decode moves them into
 * keys_, and Take hands out the oldest. The public calls differ in how long they wait for a key.
 * Once ended_ is set, keys already decoded are still delivered.
 */
#include "platform/console/fd_keyboard.h"

#include "platform/console/interruptible_wait.h"
#include "platform/console/key_decoder.h"

namespace zonefix::platform {

namespace {

// How long the rest of a key sequence may take after its ESC before ESC counts as a key.
constexpr double kEscapeSeconds = 0.04;

}  // namespace

std::optional<KeyStroke> FdKeyboard::ReadKey() {
  for (;;) {
    Decode();
    if (!keys_.empty()) return Take();
    if (ended_) return std::nullopt;
    WaitReadable(fd_, -1, stop_);
    Read();
  }
}

std::optional<KeyStroke> FdKeyboard::PollKey() {
  if (keys_.empty() && !ended_ && WaitReadable(fd_, 0, stop_)) Read();
  Decode();
  if (keys_.empty()) return std::nullopt;
  return Take();
}

bool FdKeyboard::WaitForKey(double seconds) {
  const double deadline = SteadySeconds() + seconds;
  for (;;) {
    Decode();
    if (!keys_.empty()) return true;
    const double left = deadline - SteadySeconds();
    if (left <= 0) return false;
    if (ended_) {
      // At the end of input the descriptor would count as readable at once, so the time left is
      // slept, not polled away.
      SleepSeconds(left, stop_);
      return false;
    }
    if (WaitReadable(fd_, left, stop_)) Read();
  }
}

void FdKeyboard::Read() {
  if (!ReadInto(fd_, bytes_, stop_)) ended_ = true;
}

void FdKeyboard::Decode() {
  if (input_ == KeyInput::kBytes) {
    for (char byte : bytes_) keys_.push_back(KeyStroke{static_cast<uint8_t>(byte), 0});
    bytes_.clear();
    return;
  }
  while (!bytes_.empty()) {
    DecodedKey decoded = DecodeKey(bytes_, ended_);
    if (decoded.consumed == 0) {
      // The sequence is unfinished: a lone ESC becomes Up if [A arrives within 0.04 s, otherwise
      // Escape. Decoding as complete consumes at least one byte, so the loop ends.
      const std::size_t before = bytes_.size();
      if (WaitReadable(fd_, kEscapeSeconds, stop_)) Read();
      if (bytes_.size() > before) continue;
      decoded = DecodeKey(bytes_, true);
    }
    bytes_.erase(0, decoded.consumed);
    if (decoded.key) keys_.push_back(*decoded.key);
  }
}

std::optional<KeyStroke> FdKeyboard::Take() {
  const KeyStroke key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace zonefix::platform
