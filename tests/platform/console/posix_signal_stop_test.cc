#include "platform/console/posix_signal_stop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>

namespace zonefix::platform {
namespace {

// The handler in force for `signal`.
void (*HandlerOf(int signal))(int) {
  // Passing no new action makes sigaction report the current one without changing it.
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

TEST(PosixSignalStopTest, EverySignalThatWouldEndTheProcessAsksForAStop) {
  const int signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGUSR1, SIGUSR2,  SIGALRM,
                         SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGRTMIN, SIGRTMAX};
  for (int signal : signals) {
    // Each signal needs its own object, since a second stop on the same one ends the process.
    PosixSignalStop stop;
    EXPECT_EQ(stop.Pending(), 0);
    ::raise(signal);
    EXPECT_EQ(stop.Pending(), signal) << strsignal(signal);
    // The wake pipe tells a wait at once.
    pollfd wake{stop.wake_fd(), POLLIN, 0};
    // A timeout of 0 asks for the state without waiting.
    EXPECT_EQ(::poll(&wake, 1, 0), 1) << strsignal(signal);
    // Undrained, the pipe would stay readable and end later polls on it at once.
    stop.DrainWake();
    EXPECT_EQ(::poll(&wake, 1, 0), 0) << strsignal(signal);
  }
}

TEST(PosixSignalStopTest, PipeAndFileSizeSignalsAreIgnoredAndHandlersGivenBack) {
  void (*before)(int) = HandlerOf(SIGQUIT);
  {
    PosixSignalStop stop;
    EXPECT_EQ(HandlerOf(SIGPIPE), SIG_IGN);
    EXPECT_EQ(HandlerOf(SIGXFSZ), SIG_IGN);
    ::raise(SIGPIPE);
    ::raise(SIGXFSZ);
    EXPECT_EQ(stop.Pending(), 0);
    EXPECT_NE(HandlerOf(SIGQUIT), before);
  }
  EXPECT_EQ(HandlerOf(SIGQUIT), before);
  EXPECT_EQ(HandlerOf(SIGPIPE), SIG_DFL);
  // A stop signal keeps its handler, so that a late one does not end the process.
  EXPECT_NE(HandlerOf(SIGUSR1), SIG_DFL);
}

TEST(PosixSignalStopTest, FaultsAndQuitsEndTheProcessByTheirOwnSignal) {
  for (int signal : {SIGQUIT, SIGSYS, SIGTRAP, SIGABRT}) {
    // The child gets to _exit(0) if the signal does not end it, and the check for a death by that
    // signal then fails.
    EXPECT_EXIT(
        {
          PosixSignalStop stop;
          ::raise(signal);
          ::_exit(0);
        },
        ::testing::KilledBySignal(signal), "")
        << strsignal(signal);
  }
}

// A second stop while the run ends, and one once the run is over and only its last lines are
// left to write, are taken and do nothing: the process ends once, with the run's own status.
// Before, the second ended the process by its signal, with no summary.
TEST(PosixSignalStopTest, ALaterStopIsTakenAndDoesNothing) {
  EXPECT_EXIT(
      {
        {
          PosixSignalStop stop;
          ::raise(SIGTERM);
          ::raise(SIGUSR2);
          if (stop.Pending() != SIGTERM) ::_exit(1);
        }
        ::raise(SIGINT);
        ::raise(SIGTERM);
        ::_exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  // The next run starts with no stop pending.
  PosixSignalStop next;
  EXPECT_EQ(next.Pending(), 0);
}

TEST(PosixSignalStopTest, AContinueOrAResizeRunsTheResumeHookOnce) {
  PosixSignalStop stop;
  int runs = 0;
  stop.set_on_resume([&] { ++runs; });
  // The return value tells whether the hook ran. Nothing has asked for it yet, so it does not.
  EXPECT_FALSE(stop.RunResumeHook());
  EXPECT_EQ(runs, 0);
  ::raise(SIGCONT);
  EXPECT_EQ(stop.Pending(), 0);
  EXPECT_TRUE(stop.RunResumeHook());
  // The first run used up the request, so one continue gives one redraw.
  EXPECT_FALSE(stop.RunResumeHook());
  EXPECT_EQ(runs, 1);
  // A resize asks for the same redraw, and stops nothing.
  ::raise(SIGWINCH);
  EXPECT_EQ(stop.Pending(), 0);
  EXPECT_TRUE(stop.RunResumeHook());
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace zonefix::platform
