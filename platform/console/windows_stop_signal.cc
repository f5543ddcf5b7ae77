#include "platform/console/windows_stop_signal.h"

#include <atomic>
#include <csignal>
#include <utility>

#include "platform/console/windows_console_mode.h"
#include "platform/files/windows_api.h"

namespace zonefix::platform {

namespace {

constexpr int kSignalHangUp = 1;  // SIGHUP, which Windows' C runtime does not define

// The signal each stop request stands for.
constexpr std::pair<DWORD, int> kStopSignals[] = {
    {CTRL_C_EVENT, SIGINT},       {CTRL_BREAK_EVENT, SIGBREAK},   {CTRL_CLOSE_EVENT, kSignalHangUp},
    {CTRL_LOGOFF_EVENT, SIGTERM}, {CTRL_SHUTDOWN_EVENT, SIGTERM},
};

// Reached from the handler's own thread; set and cleared by the one WindowsStopSignal.
std::atomic<int> pending_stop{0};
std::atomic<bool> watching{false};  // a WindowsStopSignal is alive
std::atomic<HANDLE> stop_event{nullptr};
std::atomic<HANDLE> unwound_event{nullptr};

// How long a closing console may wait for the run to end in order; Windows allows 5 s.
constexpr DWORD kCloseGraceMs = 4000;

BOOL WINAPI OnControl(DWORD control_type) {
  return WindowsStopSignal::OnControlEvent(control_type) ? TRUE : FALSE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  RescueWindowsConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int SignalOfControlEvent(uint32_t control_type) {
  for (const auto& [event, signal] : kStopSignals) {
    if (event == control_type) return signal;
  }
  return 0;
}

bool WindowsStopSignal::OnControlEvent(uint32_t control_type) {
  const int signal = SignalOfControlEvent(control_type);
  if (signal == 0) return false;
  const bool key = control_type == CTRL_C_EVENT || control_type == CTRL_BREAK_EVENT;
  // The run is over, only its last lines left to write: a key now (Wine delivers one key
  // press twice, the second late) must not change its status; the rest take their course.
  if (!watching.load()) return key;
  int expected = 0;
  const bool first = pending_stop.compare_exchange_strong(expected, signal);
  if (!first && key) return true;  // the run already ends once, in order
  if (HANDLE event = stop_event.load(); first && event != nullptr) ::SetEvent(event);
  if (!key) {
    // Windows ends the process when this returns: give the run its time to end in order.
    if (HANDLE unwound = unwound_event.load(); unwound != nullptr) {
      ::WaitForSingleObject(unwound, kCloseGraceMs);
    }
    RescueWindowsConsole();
  }
  return true;
}

WindowsStopSignal::WindowsStopSignal() {
  pending_stop = 0;
  event_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  unwound_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  stop_event = event_;
  unwound_event = unwound_;
  watching = true;
  // Installed once and never removed: after the run a late stop request still finds it.
  [[maybe_unused]] static const bool installed = ::SetConsoleCtrlHandler(OnControl, TRUE);
  previous_filter_ = reinterpret_cast<void*>(::SetUnhandledExceptionFilter(OnCrash));
}

WindowsStopSignal::~WindowsStopSignal() {
  ::SetUnhandledExceptionFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(previous_filter_));
  ::SetEvent(unwound_);  // a closing console's handler may let Windows end the process now
  watching = false;
  stop_event = nullptr;
  unwound_event = nullptr;
  ::CloseHandle(event_);
  // The unwound event stays open: a handler still waiting on it must not see it vanish.
}

int WindowsStopSignal::Pending() {
  return pending_stop.load();
}

}  // namespace zonefix::platform
