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
// Whether `signal` asks for a stop.
bool IsStopSignal(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return true;
  for (const int stop : kStopSignals) {
    if (stop == signal) return true;
  }
  return false;
}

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

// Rescues the terminal and lets the signal end the process as it would have without us.
void DieBy(int signal) {
  RescueTerminal();
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered once this handler returns
}

// Records the first stop signal and wakes the waits; a later one, while the run ends or once
// it has ended, is taken and does nothing, so that the run ends once, in order.
void OnStop(int signal) {
  if (pending_stop != 0) return;
  pending_stop = signal;
  Wake();
}

void OnFatal(int signal) {
  DieBy(signal);
}

// Back from a job stop (or from a stop the kernel dropped): raw mode again, and the next
// wait redraws the screen.
void Resume() {
  ReenterRawMode();
  resumed = 1;
  Wake();
}

// Gives the terminal back, stops the process by SIGTSTP's own default and, once continued,
// puts this handler back.
void OnTerminalStop(int signal) {
  const int saved = errno;
  RescueTerminal();
  struct sigaction ours {};
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(signal, &standard, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the stop takes effect here
  ::sigaction(signal, &ours, nullptr);
  Resume();
  errno = saved;
}

// The terminal changed its size: the next wait or write redraws the screen to fit.
void OnResize(int) {
  const int saved = errno;
  resumed = 1;
  Wake();
  errno = saved;
}

void OnContinue(int) {
  const int saved = errno;
  Resume();
  errno = saved;
}

}  // namespace

void IgnoreWriteSignals() {
  for (int signal : kIgnoredSignals) ::signal(signal, SIG_IGN);
}

PosixSignalStop::PosixSignalStop(const PosixSyscalls& sys) : sys_(sys) {
  pending_stop = 0;
  resumed = 0;
  if (sys_.pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_[0] = wake_[1] = -1;
  }
  wake_write_fd = wake_[1];
  for (int signal : kStopSignals) Install(signal, OnStop);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Install(signal, OnStop);
  for (int signal : kFatalSignals) Install(signal, OnFatal);
  for (int signal : kIgnoredSignals) Install(signal, SIG_IGN);
  Install(SIGTSTP, OnTerminalStop);
  Install(SIGCONT, OnContinue);
  Install(SIGWINCH, OnResize);
}

PosixSignalStop::~PosixSignalStop() {
  // The stop signals keep their handler: one that comes while the last lines are written is
  // taken and does nothing, so that the process ends with the run's status.
  for (const Saved& saved : saved_) {
    if (!IsStopSignal(saved.signal)) sys_.sigaction(saved.signal, &saved.previous, nullptr);
  }
  wake_write_fd = -1;
  for (int fd : wake_) {
    if (fd >= 0) sys_.close(fd);
  }
}

void PosixSignalStop::Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read, write or poll returns EINTR
  Saved saved{signal, {}};
  if (sys_.sigaction(signal, &action, &saved.previous) == 0) saved_.push_back(saved);
}

int PosixSignalStop::Pending() {
  return pending_stop;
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
