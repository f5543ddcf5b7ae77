#include "platform/console/posix_wait.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/console/posix_clock.h"
#include "platform/console/posix_keyboard.h"

namespace zonefix::platform {
namespace {

// A host whose monotonic clock moves 10 ms at every poll, and whose every poll is cut short
// by a signal: a wait that restarted its full time at each interruption would never end.
double fake_now = 1000;
int fake_polls = 0;

int ClockOf(clockid_t, timespec* now) {
  now->tv_sec = static_cast<time_t>(fake_now);
  now->tv_nsec = static_cast<long>((fake_now - static_cast<double>(now->tv_sec)) * 1e9);
  return 0;
}

int InterruptedPoll(pollfd*, nfds_t, int timeout_ms) {
  ++fake_polls;
  fake_now += timeout_ms == 0 ? 0 : 0.01;
  errno = EINTR;
  return -1;
}

PosixSyscalls InterruptedHost() {
  PosixSyscalls sys = RealPosixSyscalls();
  sys.clock_gettime = ClockOf;
  sys.poll = InterruptedPoll;
  return sys;
}

TEST(PosixWaitTest, InterruptedWaitsKeepTheirDeadline) {
  const PosixSyscalls sys = InterruptedHost();
  fake_polls = 0;
  SleepUntil(MonotonicSeconds(sys) + 0.5, nullptr, sys);
  EXPECT_NEAR(fake_polls, 50, 1);

  fake_polls = 0;
  PosixClock clock(nullptr, sys);
  clock.Sleep(3.0);
  EXPECT_NEAR(fake_polls, 300, 1);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  fake_polls = 0;
  PosixKeyboard keyboard(fds[0], KeyInput::kBytes, nullptr, sys);
  EXPECT_FALSE(keyboard.WaitForKey(0.2));
  EXPECT_NEAR(fake_polls, 20, 1);
  ::close(fds[0]);
  ::close(fds[1]);
}

// Sends `signal` to the calling thread every `period` until destroyed.
class SignalStorm {
 public:
  SignalStorm(int signal, std::chrono::microseconds period)
      : target_(::pthread_self()), thread_([this, signal, period] {
          while (!done_) {
            ::pthread_kill(target_, signal);
            std::this_thread::sleep_for(period);
          }
        }) {}
  ~SignalStorm() {
    done_ = true;
    thread_.join();
  }

 private:
  pthread_t target_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

void Ignore(int) {}

TEST(PosixWaitTest, ASleepEndsOnTimeUnderASignalEvery40Microseconds) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = Ignore;  // a handler, without restart: every sleep is cut short
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGURG, &action, &previous);
  PosixSignalStop stop;
  PosixClock clock(&stop);
  const double start = SteadySeconds();
  {
    SignalStorm storm(SIGURG, std::chrono::microseconds(40));
    clock.Sleep(1.0);
  }
  const double took = SteadySeconds() - start;
  ::sigaction(SIGURG, &previous, nullptr);
  // A sleep that started its remaining time again at each interruption takes near twice as
  // long here, and longer the busier the machine.
  EXPECT_GE(took, 1.0);
  EXPECT_LT(took, 1.4);
  EXPECT_EQ(stop.Pending(), 0);
}

TEST(PosixWaitTest, AStopEndsAKeyWaitAndASleepAtOnce) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  PosixSignalStop stop;
  PosixKeyboard keyboard(fds[0], KeyInput::kBytes, &stop);
  const double start = SteadySeconds();
  std::thread later([target = ::pthread_self()] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(target, SIGTERM);
  });
  try {
    keyboard.ReadKey();
    ADD_FAILURE() << "the key wait did not end with the stop";
  } catch (const StopSignalled& stopped) {
    EXPECT_EQ(stopped.signal, SIGTERM);
  }
  later.join();
  EXPECT_LT(SteadySeconds() - start, 1.0);
  // Once a stop is pending, a sleep ends before it starts.
  PosixClock clock(&stop);
  EXPECT_THROW(clock.Sleep(10), StopSignalled);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace zonefix::platform
