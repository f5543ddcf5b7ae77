// The real signals: every signal whose default would end the process asks for an orderly
// end or, for a fault, rescues the terminal first; job control keeps the terminal right.
#pragma once

#include <csignal>
#include <functional>
#include <vector>

#include "platform/console/stop_signal.h"
#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

// Installs the handlers for the life of the object and puts the previous ones back after,
// but for the stop signals', which stay.
// - Stop signals (SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM,
//   SIGPROF, SIGIO, SIGPWR, the real-time signals): the first is recorded for Pending and
//   interrupts waits (no restart); a later one, while the program unwinds or once the object
//   is gone and the last lines are written, is taken and does nothing (SIGQUIT and SIGKILL
//   still end the process at once).
// - Faults and quits (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGSYS, SIGTRAP):
//   the terminal is rescued and the signal ends the process.
// - SIGPIPE and SIGXFSZ are ignored: the write that met them fails and is handled.
// - SIGTSTP gives the terminal back in its own mode, then the process stops; SIGCONT puts
//   it in raw mode again and the next wait runs the resume hook, which redraws the screen.
// - SIGWINCH (a resize) runs the resume hook too, at the next wait or write.
// Handlers only set flags, write one byte to a non-blocking wake pipe and make calls that
// cannot block; one instance at a time.
class PosixSignalStop : public StopSignal {
 public:
  explicit PosixSignalStop(const PosixSyscalls& sys = RealPosixSyscalls());
  ~PosixSignalStop() override;
  PosixSignalStop(const PosixSignalStop&) = delete;
  PosixSignalStop& operator=(const PosixSignalStop&) = delete;

  int Pending() override;
  // When every wait after the stop gives up (monotonic seconds of `sys`): kStopWaitSeconds
  // after Pending first saw the stop; kNoDeadline before that.
  double WaitDeadline() const { return wait_deadline_; }

  // A descriptor that turns readable when a handled signal arrives (-1 when it has none).
  int wake_fd() const { return wake_[0]; }
  // Empties the wake pipe, after a wait saw it readable.
  void DrainWake();
  // Runs the resume hook once after the process was continued, if it was; true when it ran.
  bool RunResumeHook();
  // What RunResumeHook runs; empty does nothing.
  void set_on_resume(std::function<void()> hook) { on_resume_ = std::move(hook); }

 private:
  struct Saved {
    int signal;                 // the signal
    struct sigaction previous;  // its handler before ours
  };
  // Installs `handler` (or SIG_IGN) for `signal`; the previous one comes back on destruction
  // when `restore`.
  void Install(int signal, void (*handler)(int), bool restore = true);

  const PosixSyscalls& sys_;
  std::vector<Saved> saved_;            // one per signal to restore
  int wake_[2] = {-1, -1};              // the wake pipe: read end, write end
  std::function<void()> on_resume_;     // redraws after a job stop
  double wait_deadline_ = kNoDeadline;  // when the waits after the stop give up
};

// Ignores SIGPIPE and SIGXFSZ for the whole process, from its start to its end: a write
// to a vanished reader or past the file size limit fails and is handled as a failed write,
// also before the console is up and after it is gone.
void IgnoreWriteSignals();

}  // namespace zonefix::platform
