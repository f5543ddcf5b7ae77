// Stop requests on Windows: Ctrl+C, Ctrl+Break, closing the console window, logging off and
// shutting down reach the program through its console control handler.
#pragma once

#include <cstdint>

#include "platform/console/stop_signal.h"

namespace zonefix::platform {

// The signal number each control event stands for, as on POSIX: Ctrl+C is SIGINT (exit
// status 130), Ctrl+Break SIGBREAK (149), closing the window SIGHUP (129), logging off
// and shutting down SIGTERM (143). 0 for an event that is no stop request.
int SignalOfControlEvent(uint32_t control_type);

// Installs the control handler and a crash filter for the life of the object (one at a
// time), the previous filter put back after. The first stop request is recorded for Pending
// and sets the stop event that waits watch. A second Ctrl+C or Ctrl+Break while the program
// unwinds is taken and does nothing, so that the run ends once, in order; a crash rescues the
// console and lets the crash take its course. For a closing window, Windows ends the process
// once the handler returns: the handler holds it until this object is destroyed (at most 4 s).
// The handler stays after the object: a later Ctrl+C or Ctrl+Break is taken and does nothing,
// so that the process ends with the run's status.
class WindowsStopSignal : public StopSignal {
 public:
  WindowsStopSignal();
  ~WindowsStopSignal() override;
  WindowsStopSignal(const WindowsStopSignal&) = delete;
  WindowsStopSignal& operator=(const WindowsStopSignal&) = delete;

  int Pending() override;

  // The event that is set once a stop is pending (a manual-reset event handle).
  void* event() const { return event_; }

  // Does what the control handler does for `control_type`, on the thread that calls it; true
  // when the event is taken as handled.
  static bool OnControlEvent(uint32_t control_type);

 private:
  void* event_ = nullptr;            // set at the first stop request
  void* unwound_ = nullptr;          // set when the program has ended in order
  void* previous_filter_ = nullptr;  // the crash filter before ours
};

}  // namespace zonefix::platform
