#include "platform/console/windows_stop_signal.h"

#include <atomic>
#include <csignal>

#include "platform/console/windows_console_mode.h"
#include "platform/files/windows_api.h"

namespace zonefix::platform {

namespace {

#ifndef SIGBREAK
#define SIGBREAK 21  // the C runtime's number for Ctrl+Break
#endif
constexpr int kSignalHangUp = 1;  // SIGHUP, which Windows' C runtime does not define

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
  switch (control_type) {
    case CTRL_C_EVENT:
      return SIGINT;
    case CTRL_BREAK_EVENT:
      return SIGBREAK;
    case CTRL_CLOSE_EVENT:
      return kSignalHangUp;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return SIGTERM;
    default:
      return 0;
  }
}

bool WindowsStopSignal::OnControlEvent(uint32_t control_type) {
  const int signal = SignalOfControlEvent(control_type);
  if (signal == 0) return false;
  if (!watching.load()) {
    // The run is over and only its last lines are left to write: a Ctrl+C or Ctrl+Break now
    // (Wine delivers one key press twice, the second one late) must not end the process
    // with another status. A closing console, logoff or shutdown takes its course.
    return control_type == CTRL_C_EVENT || control_type == CTRL_BREAK_EVENT;
  }
  int expected = 0;
  const bool first = pending_stop.compare_exchange_strong(expected, signal);
  const bool ending = control_type == CTRL_CLOSE_EVENT || control_type == CTRL_LOGOFF_EVENT ||
                      control_type == CTRL_SHUTDOWN_EVENT;
  // A second Ctrl+C or Ctrl+Break while the program unwinds is taken and does nothing, so
  // that the run ends once, in order, with its summary.
  if (!first && !ending) return true;
  if (first) {
    if (HANDLE event = stop_event.load(); event != nullptr) ::SetEvent(event);
  }
  if (ending) {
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
  static const bool installed = ::SetConsoleCtrlHandler(OnControl, TRUE) != FALSE;
  (void)installed;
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
