#include "errors/shutdown.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "dos/services.h"
#include "errors/run_to_end.h"
#include "platform/console/cell_screen.h"
#include "platform/console/stop_signal.h"
#include "platform/host.h"
#include "support/dos_fixture.h"
#include "support/fake_host.h"

namespace zonefix {
namespace {

using testing::HostCall;

struct Ending {
  Ending() { console.Attach(dos.state()); }
  ProgramState& state() { return dos.state(); }
  // Runs `end` inside the outermost run function's ladder over the fixture's machine, as a
  // run does; true when the ladder ended it with the screen for the end presented last.
  bool Ends(void (*end)(ProgramState&)) {
    const int status = RunToEnd(state(), &dos.machine(), end);
    const auto& presented = console.screen.recorder.presented;
    return status == state().ExitStatus && !presented.empty() &&
           presented.back().reason == platform::PresentReason::kEnd;
  }
  // Opens a file USERS.DAT for reading and writing into the state's FileHandle; true when open.
  bool OpenUsers() {
    dos.temp.WriteFile("USERS.DAT", "data");
    ProgramState& s = state();
    s.ServiceFunction = 2;
    s.AccessMode = 2;
    dos::DosOpen(dos.machine(), s.ServiceFunction, WithNul("USERS.DAT"), s.AccessMode,
                 s.FileAttribute, s.FileHandle, s.ServiceError);
    return s.ServiceError == 0;
  }

  testing::DosFixture dos;
  testing::FakeConsole console;
};

TEST(ReportServiceErrorTest, ShowsTheCodeOnRow22AndEndsAtOnce) {
  Ending ending;
  for (int row = 20; row <= 23; ++row) {
    ending.console.screen.MoveCursor(row, 2);
    ending.console.screen.WriteText(std::string(77, '#'));
  }
  ending.state().ServiceError = 258;
  const double start = ending.console.clock.now;
  ASSERT_TRUE(ending.Ends(ReportServiceError));

  const testing::FakeScreen& screen = ending.console.screen;
  EXPECT_EQ(screen.RowText(20, 2, 78), std::string(77, '#'));
  EXPECT_EQ(screen.RowText(21, 2, 78), Blanks(77));
  EXPECT_EQ(screen.RowText(22, 2, 78), Blanks(24) + "ECode error: 258, Element: 0" + Blanks(25));
  EXPECT_EQ(screen.RowText(23, 2, 78), Blanks(77));
  EXPECT_EQ(ending.state().ExitStatus, 4);
  EXPECT_TRUE(ending.console.tone.played.empty());
  EXPECT_EQ(ending.console.clock.now, start);  // no wait
  EXPECT_EQ(screen.recorder.presented.back().reason, platform::PresentReason::kEnd);
}

TEST(ShutdownTest, ClosesTheOpenFileAndParksTheCursor) {
  Ending ending;
  ProgramState& s = ending.state();
  ASSERT_TRUE(ending.OpenUsers());
  const int16_t handle = s.FileHandle;
  ending.console.screen.MoveCursor(10, 30);
  ending.console.screen.WriteText("stays on the screen");
  ending.console.screen.SetColourPair(14, 1);
  s.ExitStatus = 1;

  Shutdown(s, &ending.dos.machine());
  EXPECT_EQ(ending.dos.fs.Count(HostCall::kClose), 1);
  EXPECT_EQ(s.FileHandle, handle);  // left as it was
  EXPECT_EQ(s.ExitStatus, 1);
  EXPECT_EQ(ending.console.screen.RowText(10, 30, 48), "stays on the screen");
  EXPECT_EQ(ending.console.screen.CursorRow(), 24);
  EXPECT_EQ(ending.console.screen.CursorColumn(), 1);
  EXPECT_EQ(ending.console.screen.CurrentAttribute(), 0x07);

  // With no file open nothing is closed.
  s.FileHandle = 0;
  ending.dos.fs.ClearCalls();
  Shutdown(s, &ending.dos.machine());
  EXPECT_EQ(ending.dos.fs.Count(HostCall::kClose), 0);
}

// Whichever way a run ends, the one catch ladder closes the open file through Shutdown,
// once.
TEST(ShutdownTest, EveryWayOutClosesTheOpenFileOnce) {
  struct Case {
    const char* what;
    void (*run)(ProgramState&);
    int status;
  };
  const Case cases[] = {
      {"returns", [](ProgramState& s) { s.ExitStatus = 0; }, 0},
      {"EndRun", [](ProgramState& s) { EndRun(s, RunEnd::kCancelled); }, 1},
      {"service error", ReportServiceError, 4},
      {"fault", [](ProgramState&) { throw std::runtime_error("fault"); }, kExitFault},
      {"stop", [](ProgramState&) { throw platform::StopSignalled{15}; }, 128 + 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ending ending;
    ASSERT_TRUE(ending.OpenUsers());
    ending.console.keyboard.Type('x');  // ends the fault report's wait at once
    ending.dos.fs.ClearCalls();

    ASSERT_TRUE(ending.Ends(c.run));
    EXPECT_EQ(ending.state().ExitStatus, c.status);
    EXPECT_EQ(ending.dos.fs.Count(HostCall::kClose), 1);
  }
}

// A terminal that is gone: every presentation fails.
class FailingRenderer : public platform::Renderer {
 public:
  bool Present(const platform::ScreenImage&, platform::PresentReason) override {
    ++attempts;
    throw std::runtime_error("terminal gone");
  }
  bool ColourDisplay() const override { return true; }

  int attempts = 0;  // presentations tried
};

TEST(ShutdownTest, AScreenThatFailsToPresentStillEndsTheRun) {
  struct Case {
    const char* what;
    void (*end)(ProgramState&);
    int status;  // the exit status the run ends with
  };
  const Case cases[] = {{"run returns", [](ProgramState&) {}, 1},
                        {"service error", ReportServiceError, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ending ending;
    FailingRenderer renderer;
    platform::CellScreen screen(renderer);
    ending.state().host->screen = &screen;
    ProgramState& s = ending.state();
    ASSERT_TRUE(ending.OpenUsers());
    s.ExitStatus = 1;

    EXPECT_EQ(RunToEnd(s, &ending.dos.machine(), c.end), c.status);
    EXPECT_EQ(renderer.attempts, 1);
    EXPECT_EQ(ending.dos.fs.Count(HostCall::kClose), 1);
    EXPECT_EQ(s.ExitStatus, c.status);
  }
}

}  // namespace
}  // namespace zonefix
