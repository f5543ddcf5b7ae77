/*
 * Turns an input handle into key strokes, from console records or, when input is redirected, from
 * a byte stream. On a console, WaitForInput only waits and Gather empties the queue without
 * blocking; on a stream, WaitForInput waits and reads in one call. Either way a failed read ends
 * the input through MarkEnded, and the stop signal and its event go into the waits so that a stop
 * can cut them short.
 */
#include "platform/console/windows_keyboard.h"

#include <algorithm>
#include <string_view>

#include "platform/console/clock.h"
#include "platform/console/windows_wait.h"
#include "platform/files/windows_api.h"

namespace zonefix::platform {

namespace {

// How often a pipe is looked at while a wait goes on.
constexpr double kPipePollSeconds = 0.01;

// The keys without a character, by virtual key.
constexpr ScanRange kVirtualKeys[] = {
    {VK_UP, kScanUp},         {VK_DOWN, kScanDown},     {VK_LEFT, kScanLeft},
    {VK_RIGHT, kScanRight},   {VK_HOME, kScanHome},     {VK_END, kScanEnd},
    {VK_PRIOR, kScanPageUp},  {VK_NEXT, kScanPageDown}, {VK_INSERT, kScanInsert},
    {VK_DELETE, kScanDelete}, {VK_F1, kScanF1, 10},     {VK_F11, kScanF11, 2}};

}  // namespace

std::optional<KeyStroke> KeyOfConsoleRecord(const ConsoleKeyRecord& record) {
  if (!record.down) return std::nullopt;
  switch (record.virtual_key) {
    case VK_RETURN:
      return KeyStroke{13, kScanEnter};
    case VK_ESCAPE:
      return KeyStroke{27, kScanEscape};
    case VK_BACK:
      return KeyStroke{8, kScanBackspace};
    case VK_TAB:
      // Shift+Tab, like the terminal's back-tab sequence, has no character.
      if ((record.control_state & SHIFT_PRESSED) != 0) return KeyStroke{0, kScanTab};
      return KeyStroke{9, kScanTab};
    default:
      break;
  }
  // Comes before the Alt test, so Alt with an arrow or function key still gives its scan code.
  if (const uint8_t scan = ScanOf(kVirtualKeys, record.virtual_key); scan != 0) {
    return KeyStroke{0, scan};
  }
  const bool alt = (record.control_state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (record.control_state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  // Alt with a key is swallowed as the terminal's ESC-prefixed keys are; AltGr (Alt and
  // Ctrl together) types characters.
  if (alt && !ctrl) return std::nullopt;
  // A modifier pressed alone has character 0 and gives nothing, nor does 0xE9 (e acute); Ctrl+A
  // arrives as 1 and passes as it is.
  if (record.character == 0 || record.character >= 0x80) return std::nullopt;
  return KeyStroke{static_cast<uint8_t>(record.character), 0};
}

double WindowsKeyboard::Now() {
  return SteadySeconds();
}

void WindowsKeyboard::SleepUntil(double deadline) {
  SleepOrStop(deadline - SteadySeconds(), stop_, stop_event_);
}

void WindowsConsoleKeyboard::Gather() {
  while (!ended()) {
    // Reading an empty queue would block, so the count is asked first in each round; 150 waiting
    // records are read as 64, 64 and 22.
    DWORD waiting = 0;
    if (!::GetNumberOfConsoleInputEvents(input_, &waiting)) {
      MarkEnded();
      return;
    }
    if (waiting == 0) return;
    INPUT_RECORD records[64];
    DWORD got = 0;
    const DWORD asked = waiting < 64 ? waiting : 64;
    if (!::ReadConsoleInputW(input_, records, asked, &got)) {
      MarkEnded();
      return;
    }
    for (DWORD i = 0; i < got; ++i) {
      // Runs in the middle of a batch, before the key records after it are pushed.
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT && on_resize_) on_resize_();
      if (records[i].EventType != KEY_EVENT) continue;  // mouse, focus, size, menu
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      const ConsoleKeyRecord record{key.bKeyDown != FALSE, key.wVirtualKeyCode,
                                    key.uChar.UnicodeChar, key.dwControlKeyState, key.wRepeatCount};
      if (const std::optional<KeyStroke> stroke = KeyOfConsoleRecord(record)) {
        // One record can stand for several presses of a held key; a count of 0 still gives one.
        for (uint16_t n = 0; n < (record.repeat > 0 ? record.repeat : 1); ++n) Push(*stroke);
      }
    }
  }
}

// May return without a key, since a key release also signals the handle. A deadline already past
// waits not at all.
void WindowsConsoleKeyboard::WaitForInput(double deadline) {
  if (deadline == kNoDeadline) {
    WaitForHandleOrStop(input_, -1, stop_, stop_event_);
  } else if (const double left = deadline - SteadySeconds(); left > 0) {
    WaitForHandleOrStop(input_, left, stop_, stop_event_);
  }
}

WindowsStreamKeyboard::WindowsStreamKeyboard(void* input, StopSignal* stop, void* stop_event)
    : WindowsKeyboard(input, stop, stop_event) {
  pipe_ = ::GetFileType(input_) == FILE_TYPE_PIPE;
  if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) MarkEnded();
}

void WindowsStreamKeyboard::WaitForInput(double deadline) {
  for (;;) {
    if (Ready()) {
      Read();
      return;
    }
    const double left = deadline - SteadySeconds();
    if (left <= 0) return;
    SleepOrStop(std::min(left, kPipePollSeconds), stop_, stop_event_);
  }
}

bool WindowsStreamKeyboard::Ready() {
  // An ended input counts as ready so that the wait returns at once, Read then doing nothing; what
  // is not a pipe is read without a look first.
  if (ended() || !pipe_) return true;
  DWORD available = 0;
  // A pipe whose writer has gone fails here: a read then finds its end at once.
  if (!::PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) return true;
  return available > 0;
}

void WindowsStreamKeyboard::Read() {
  if (ended()) return;
  char buffer[4096];
  DWORD got = 0;
  // Success with no bytes is the end of a file.
  if (!::ReadFile(input_, buffer, sizeof buffer, &got, nullptr) || got == 0) {
    MarkEnded();
    return;
  }
  PushBytes(std::string_view(buffer, got));
}

}  // namespace zonefix::platform
