#include "platform/console/posix_keyboard.h"

#include "platform/console/key_decoder.h"
#include "platform/console/posix_wait.h"

namespace zonefix::platform {

namespace {

// How long the rest of a key sequence may take after its ESC before ESC counts as a key.
constexpr double kEscapeSeconds = 0.04;

}  // namespace

void PosixKeyboard::Gather() {
  if (input_ == KeyInput::kBytes) {
    PushBytes(bytes_);
    bytes_.clear();
    return;
  }
  while (!bytes_.empty()) {
    DecodedKey decoded = DecodeKey(bytes_, ended());
    if (decoded.consumed == 0) {
      const std::size_t before = bytes_.size();
      WaitForInput(Now() + kEscapeSeconds);
      if (bytes_.size() > before) continue;
      decoded = DecodeKey(bytes_, true);
    }
    bytes_.erase(0, decoded.consumed);
    if (decoded.key) Push(*decoded.key);
  }
}

void PosixKeyboard::WaitForInput(double deadline) {
  if (WaitReadable(fd_, deadline, stop_, sys_)) Read();
}

void PosixKeyboard::SleepUntil(double deadline) {
  platform::SleepUntil(deadline, stop_, sys_);
}

void PosixKeyboard::Read() {
  if (!ReadInto(fd_, bytes_, stop_, sys_)) MarkEnded();
}

}  // namespace zonefix::platform
