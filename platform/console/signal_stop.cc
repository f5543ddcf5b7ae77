#include "platform/console/signal_stop.h"

#include <iterator>

#include "platform/console/terminal_mode.h"

namespace zonefix::platform {

namespace {

volatile sig_atomic_t pendingStop = 0;  // the first stop signal received, 0 for none

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// Rescues the terminal and lets the signal end the process as it would have without us.
void DieBy(int signal) {
  RescueTerminal();
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered once this handler returns
}

void OnStop(int signal) {
  if (pendingStop == 0) {
    pendingStop = signal;
    return;
  }
  DieBy(signal);
}

void OnFatal(int signal) {
  DieBy(signal);
}

}  // namespace

SignalStop::SignalStop() {
  static_assert(std::size(kStopSignals) + std::size(kFatalSignals) == kHandledSignals);
  pendingStop = 0;
  int index = 0;
  auto install = [&](int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read or poll returns EINTR
    saved_[index].signal = signal;
    ::sigaction(signal, &action, &saved_[index].previous);
    ++index;
  };
  for (int signal : kStopSignals) install(signal, OnStop);
  for (int signal : kFatalSignals) install(signal, OnFatal);
}

SignalStop::~SignalStop() {
  for (const Saved& saved : saved_) ::sigaction(saved.signal, &saved.previous, nullptr);
}

int SignalStop::Pending() {
  return pendingStop;
}

}  // namespace zonefix::platform
