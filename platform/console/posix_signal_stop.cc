#include "platform/console/posix_signal_stop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console/posix_terminal_mode.h"

namespace zonefix::platform {

namespace {

volatile sig_atomic_t pending_stop = 0;    // the first stop signal received, 0 for none
volatile sig_atomic_t resumed = 0;         // continued after a stop or resized: redraw the screen
volatile sig_atomic_t wake_write_fd = -1;  // write end of the wake pipe, -1 for none

constexpr int kStopSignals[] = {
    SIGINT,    SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                 SIGABRT, SIGQUIT, SIGSYS, SIGTRAP};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// Makes a wait in progress return. Never blocks: the pipe does not block and a full pipe
// already wakes every wait.
void Wake() {
  const int saved = errno;
  if (wake_write_fd >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(wake_write_fd, "!", 1);
  }
  errno = saved;
}

// Records the first stop signal and wakes the waits; a later one does nothing.
void OnStop(int signal) {
  if (pending_stop != 0) return;
  pending_stop = signal;
  Wake();
}

// Rescues the terminal and lets the signal end the process as it would have without us.
void OnFatal(int signal) {
  RescueTerminal();
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered once this handler returns
}

// The terminal changed its size: the next wait or write redraws the screen to fit.
void OnResize(int) {
  resumed = 1;
  Wake();
}

// Back from a job stop (or from a stop the kernel dropped): raw mode again, and the next
// wait redraws the screen.
void OnContinue(int signal) {
  const int saved = errno;
  ReenterRawMode();
  errno = saved;
  OnResize(signal);
}

// Gives the terminal back, stops the process by SIGTSTP's own default and, once continued,
// puts this handler back.
void OnTerminalStop(int signal) {
  const int saved = errno;
  RescueTerminal();
  struct sigaction ours {};
  ::sigaction(signal, nullptr, &ours);
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the stop takes effect here
  ::sigaction(signal, &ours, nullptr);
  OnContinue(signal);
  errno = saved;
}

}  // namespace

void IgnoreWriteSignals() {
  for (int signal : kIgnoredSignals) ::signal(signal, SIG_IGN);
}

PosixSignalStop::PosixSignalStop(const PosixSyscalls& sys) : sys_(sys) {
  pending_stop = 0;
  resumed = 0;
  if (sys_.pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  wake_write_fd = wake_[1];
  // The stop signals keep their handler after, so that a late one is taken and does nothing.
  for (int signal : kStopSignals) Install(signal, OnStop, false);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Install(signal, OnStop, false);
  for (int signal : kFatalSignals) Install(signal, OnFatal);
  for (int signal : kIgnoredSignals) Install(signal, SIG_IGN);
  Install(SIGTSTP, OnTerminalStop);
  Install(SIGCONT, OnContinue);
  Install(SIGWINCH, OnResize);
}

PosixSignalStop::~PosixSignalStop() {
  for (const Saved& saved : saved_) sys_.sigaction(saved.signal, &saved.previous, nullptr);
  wake_write_fd = -1;
  for (int fd : wake_) {
    if (fd >= 0) sys_.close(fd);
  }
}

void PosixSignalStop::Install(int signal, void (*handler)(int), bool restore) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read, write or poll returns EINTR
  Saved saved{signal, {}};
  if (sys_.sigaction(signal, &action, &saved.previous) == 0 && restore) saved_.push_back(saved);
}

int PosixSignalStop::Pending() {
  const int signal = pending_stop;
  if (signal != 0 && wait_deadline_ == kNoDeadline) {
    wait_deadline_ = MonotonicSeconds(sys_) + kStopWaitSeconds;
  }
  return signal;
}

void PosixSignalStop::DrainWake() {
  char bytes[64];
  while (wake_[0] >= 0 && sys_.read(wake_[0], bytes, sizeof bytes) > 0) {
  }
}

bool PosixSignalStop::RunResumeHook() {
  if (resumed == 0 || !on_resume_) return false;
  resumed = 0;
  on_resume_();
  return true;
}

}  // namespace zonefix::platform
