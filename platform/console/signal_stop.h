// The real stop signals: SIGINT, SIGTERM and SIGHUP ask for an orderly end.
#pragma once

#include <csignal>

#include "platform/console/stop_signal.h"

namespace zonefix::platform {

// Installs the handlers for the life of the object and puts the previous ones back after.
// The first stop signal is recorded for Pending, and interrupts waits (no restart). A
// second one while the program unwinds, or a fatal signal (SIGSEGV, SIGABRT, ...), rescues
// the terminal and ends the process by that signal.
class SignalStop : public StopSignal {
 public:
  SignalStop();
  ~SignalStop() override;
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

  int Pending() override;

 private:
  struct Saved {
    int signal;                 // the signal
    struct sigaction previous;  // its handler before ours
  };
  static constexpr int kHandledSignals = 9;  // three stop signals and six fatal ones
  Saved saved_[kHandledSignals];             // one per signal handled
};

}  // namespace zonefix::platform
