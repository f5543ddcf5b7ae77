// Stop requests on Windows: the signal each control event stands for, and waits and sleeps
// that end at a stop, with the stop event set.
#include "platform/console/windows_stop_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <thread>

#include "platform/console/clock.h"
#include "platform/console/windows_clock.h"
#include "platform/console/windows_wait.h"
#include "platform/files/windows_api.h"

namespace zonefix::platform {
namespace {

TEST(WindowsStopSignalTest, EachControlEventStandsForASignal) {
  EXPECT_EQ(SignalOfControlEvent(CTRL_C_EVENT), 2);       // 130
  EXPECT_EQ(SignalOfControlEvent(CTRL_BREAK_EVENT), 21);  // 149
  EXPECT_EQ(SignalOfControlEvent(CTRL_CLOSE_EVENT), 1);   // 129
  EXPECT_EQ(SignalOfControlEvent(CTRL_LOGOFF_EVENT), 15);
  EXPECT_EQ(SignalOfControlEvent(CTRL_SHUTDOWN_EVENT), 15);
  EXPECT_EQ(SignalOfControlEvent(99), 0);
}

TEST(WindowsStopSignalTest, AStopIsPendingWithItsEventSetUntilTheNextObject) {
  {
    WindowsStopSignal stop;
    EXPECT_EQ(stop.Pending(), 0);
    EXPECT_EQ(::WaitForSingleObject(stop.event(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(WindowsStopSignal::OnControlEvent(CTRL_BREAK_EVENT));
    EXPECT_EQ(stop.Pending(), 21);
    EXPECT_EQ(::WaitForSingleObject(stop.event(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // A second request while the run unwinds is taken and changes nothing; before, it ended
    // the process at once, with no summary.
    EXPECT_TRUE(WindowsStopSignal::OnControlEvent(CTRL_C_EVENT));
    EXPECT_EQ(stop.Pending(), 21);
    EXPECT_FALSE(WindowsStopSignal::OnControlEvent(99));  // not a stop: left to others
  }
  WindowsStopSignal next;
  EXPECT_EQ(next.Pending(), 0);
}

// A Ctrl+C that comes after the run (Wine delivers one key press twice) is taken and does
// nothing: before, it ended the process as a second request, or by Windows' default.
TEST(WindowsStopSignalTest, AStopAfterTheRunIsTakenAndDoesNothing) {
  {
    WindowsStopSignal stop;
    EXPECT_TRUE(WindowsStopSignal::OnControlEvent(CTRL_C_EVENT));
    EXPECT_EQ(stop.Pending(), 2);
  }
  EXPECT_TRUE(WindowsStopSignal::OnControlEvent(CTRL_C_EVENT));  // the process goes on
  EXPECT_TRUE(WindowsStopSignal::OnControlEvent(CTRL_BREAK_EVENT));
  EXPECT_FALSE(WindowsStopSignal::OnControlEvent(CTRL_CLOSE_EVENT));  // left to Windows
  WindowsStopSignal next;
  EXPECT_EQ(next.Pending(), 0);
}

TEST(WindowsStopSignalTest, SleepsAndWaitsEndAtAStop) {
  WindowsStopSignal stop;
  WindowsClock clock(&stop, stop.event());
  HANDLE never = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Without a stop the waits take their time.
  double before = SteadySeconds();
  EXPECT_FALSE(WaitForHandleOrStop(never, 0.1, &stop, stop.event()));
  clock.Sleep(0.1);
  EXPECT_GE(SteadySeconds() - before, 0.18);

  std::thread operator_presses([] {
    ::Sleep(100);
    WindowsStopSignal::OnControlEvent(CTRL_C_EVENT);
  });
  before = SteadySeconds();
  EXPECT_THROW(clock.Sleep(10), StopSignalled);
  EXPECT_LT(SteadySeconds() - before, 2.0);
  operator_presses.join();
  // Once a stop is pending, a wait ends at once, also one without limit.
  EXPECT_THROW(WaitForHandleOrStop(never, -1, &stop, stop.event()), StopSignalled);
  ::CloseHandle(never);
}

TEST(WindowsClockTest, TellsLocalTimeInWholeTicks) {
  WindowsClock clock(nullptr, nullptr);
  const double now = clock.TimeOfDay();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, 86400);
  const double ticks = now * kTicksPerSecond;
  EXPECT_NEAR(ticks, std::round(ticks), 1e-6);
  const double to_next = clock.SecondsToNextTick();
  EXPECT_GT(to_next, 0);
  EXPECT_LE(to_next, 1 / kTicksPerSecond + 0.001);
  // The same local time the C runtime gives.
  const time_t seconds = time(nullptr);
  tm local{};
  localtime_s(&local, &seconds);
  const double expected = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  const double got = WindowsLocalSecondsSinceMidnight();
  EXPECT_TRUE(std::fabs(got - expected) < 2 || std::fabs(got - expected) > 86398) << got;
}

}  // namespace
}  // namespace zonefix::platform
