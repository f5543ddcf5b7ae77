#include "platform/console/posix_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "platform/console/clock.h"
#include "support/test_pipe.h"

namespace zonefix::platform {
namespace {

using Pipe = testing::TestPipe;

// A write that takes at most 3 bytes and is interrupted every other call.
int write_calls = 0;
ssize_t ChoppyWrite(int fd, const void* data, size_t count) {
  if (++write_calls % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  return ::write(fd, data, count < 3 ? count : 3);
}

TEST(PosixOutputTest, InterruptedAndShortWritesAreCarriedOnInOrder) {
  Pipe pipe;
  PosixSyscalls sys = RealPosixSyscalls();
  sys.write = ChoppyWrite;
  PosixOutput output(pipe.write_end(), nullptr, sys);
  const std::string text = "0123456789abcdefghij";
  output.Write(text);
  output.Write("!");
  EXPECT_FALSE(output.failed());
  EXPECT_EQ(pipe.Drain(), text + "!");
}

// Fills the non-blocking write end of `pipe` until it takes nothing more; the bytes written.
std::size_t FillPipe(Pipe& pipe) {
  ::fcntl(pipe.write_end(), F_SETFL, O_NONBLOCK);
  const std::string block(4096, '-');
  std::size_t filled = 0;
  for (ssize_t got; (got = ::write(pipe.write_end(), block.data(), block.size())) > 0;) {
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

// A queued frame that the descriptor takes only in part stays queued and is finished by a
// later Busy, none of them waiting (the test has one thread: a wait would never end), and
// the bytes arrive whole and in order behind a second frame queued meanwhile.
TEST(PosixOutputTest, AFrameTakenInPartIsFinishedLaterWithoutAWait) {
  Pipe pipe;
  const std::size_t filled = FillPipe(pipe);
  PosixOutput output(pipe.write_end());
  const std::string first = std::string(6000, 'a') + "\x1b[12;35H";
  output.Queue(first);
  EXPECT_TRUE(output.Busy());  // the pipe is full: nothing went
  // Room for part of the frame only: one page of the pipe.
  std::string junk(6144, '\0');
  ASSERT_EQ(::read(pipe.read_end(), junk.data(), junk.size()), 6144);
  EXPECT_TRUE(output.Busy());
  output.Queue("second");
  EXPECT_TRUE(output.Busy());
  const std::string arrived = pipe.Drain();
  EXPECT_FALSE(output.Busy());
  const std::string rest = pipe.Drain();
  EXPECT_FALSE(output.failed());
  EXPECT_EQ((arrived + rest).substr(filled - 6144), first + "second");
  // The frame went in two parts: what the page took before the drain, the rest after it.
  EXPECT_GT(arrived.size(), filled - 6144);
  EXPECT_LT(arrived.size(), filled - 6144 + first.size());
  // A Write after queued bytes sends them first.
  output.Queue("third;");
  output.Write("fourth");
  EXPECT_EQ(pipe.Drain(), "third;fourth");
}

TEST(PosixOutputTest, AVanishedReaderIsAFailedOutputNotAnEnd) {
  PosixSignalStop stop;  // ignores SIGPIPE
  Pipe pipe;
  // Writing to a pipe without a reader raises SIGPIPE, whose default action ends the process;
  // ignored, it leaves an error for Write to handle.
  pipe.CloseReadEnd();
  PosixOutput output(pipe.write_end(), &stop);
  output.Write("screen");
  EXPECT_TRUE(output.failed());
  output.Write("more");  // dropped without another try
  EXPECT_EQ(stop.Pending(), 0);
}

TEST(PosixOutputTest, AStopEndsAWriteToAReaderThatTakesNothing) {
  PosixSignalStop stop;
  Pipe pipe;  // never read
  PosixOutput output(pipe.write_end(), &stop);
  // The capture is evaluated here, in the writing thread, so the signal goes to that thread and
  // interrupts its blocked write.
  std::thread later([target = ::pthread_self()] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::pthread_kill(target, SIGTERM);
  });
  const double start = SteadySeconds();
  output.Write(std::string(1 << 20, 'x'));  // far more than the pipe holds
  const double took = SteadySeconds() - start;
  later.join();
  EXPECT_EQ(stop.Pending(), SIGTERM);
  EXPECT_TRUE(output.failed());
  EXPECT_LT(took, 1.0);
  // Later output is dropped at once rather than waited for.
  const double again = SteadySeconds();
  output.Write("end screen");
  EXPECT_LT(SteadySeconds() - again, 0.1);
}

TEST(PosixOutputTest, ALineAfterTheScreenIsWrittenWholeOrGivenUpInTime) {
  Pipe pipe;
  WriteWithin(pipe.write_end(), "zonefix: summary\n", 0.3);
  EXPECT_EQ(pipe.Drain(), "zonefix: summary\n");
  // A pipe that takes nothing more: the line is dropped once the time is up.
  ::fcntl(pipe.write_end(), F_SETFL, O_NONBLOCK);
  // In non-blocking mode a full pipe returns -1, which ends the loop. Blocking mode is set again
  // afterwards, so WriteWithin has to keep its time on a descriptor where a plain write would
  // hang.
  while (::write(pipe.write_end(), "x", 1) == 1) {
  }
  ::fcntl(pipe.write_end(), F_SETFL, 0);
  const double start = SteadySeconds();
  WriteWithin(pipe.write_end(), "zonefix: summary\n", 0.3);
  const double took = SteadySeconds() - start;
  // The lower bound shows that the line is given most of its 0.3 seconds and not dropped at the
  // first refusal.
  EXPECT_GE(took, 0.25);
  EXPECT_LT(took, 1.0);
}

TEST(PosixOutputTest, AfterAStopOutputThatIsTakenStillArrives) {
  PosixSignalStop stop;
  Pipe pipe;
  PosixOutput output(pipe.write_end(), &stop);
  ::raise(SIGTERM);
  // The stop is already pending, but the pipe has room. A pending stop alone does not fail the
  // output, so a last screen can still be shown.
  output.Write("last screen");
  EXPECT_FALSE(output.failed());
  EXPECT_EQ(pipe.Drain(), "last screen");
}

TEST(PosixOutputTest, AfterAJobStopTheResumeHookRepaintsInPlaceOfTheNextWrite) {
  PosixSignalStop stop;
  Pipe pipe;
  PosixOutput output(pipe.write_end(), &stop);
  // The hook calls Write on the same output while an outer Write is under way. Its text goes out
  // and the outer text is dropped, because a full repaint already covers it.
  stop.set_on_resume([&] { output.Write("whole screen"); });
  output.Write("a;");
  ::raise(SIGCONT);
  output.Write("changed cells");
  output.Write(";b");
  EXPECT_EQ(pipe.Drain(), "a;whole screen;b");
}

}  // namespace
}  // namespace zonefix::platform
