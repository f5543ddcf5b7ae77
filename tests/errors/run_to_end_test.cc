#include "errors/run_to_end.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/console/stop_signal.h"
#include "support/fake_host.h"

namespace zonefix {
namespace {

// Each way out of a run, through the one ladder: the status and what is left on row 21.
TEST(RunToEndTest, EveryWayOutEndsThroughShutdownWithItsStatus) {
  struct Case {
    const char* name;
    std::function<void(ProgramState&)> run;
    int status;
    std::string row21;  // columns 2-78 of row 21, blanks removed
  };
  const Case cases[] = {
      {"EndRun", [](ProgramState& s) { EndRun(s, RunEnd::kCancelled); }, 1, ""},
      {"returns", [](ProgramState& s) { s.ExitStatus = 7; }, 7, ""},
      {"stop", [](ProgramState&) { throw platform::StopSignalled{15}; }, 128 + 15, ""},
      {"fault", [](ProgramState&) { throw std::overflow_error("big"); }, kExitFault,
       "++ TRACEBACK: 6"},
      {"bad_alloc", [](ProgramState&) { throw std::bad_alloc(); }, kExitFault, "++ TRACEBACK: 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeConsole console;
    ProgramState state;
    console.Attach(state);
    console.keyboard.Type('x');  // ends the traceback's wait at once
    EXPECT_EQ(RunToEnd(state, nullptr, c.run), c.status);
    EXPECT_EQ(state.ExitStatus, c.status);
    std::string row = console.screen.RowText(21, 2, 78);
    row.erase(0, row.find_first_not_of(' '));
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.row21);
    ASSERT_FALSE(console.screen.recorder.presented.empty());
    EXPECT_EQ(console.screen.recorder.presented.back().reason, platform::PresentReason::kEnd);
    EXPECT_EQ(console.screen.CursorRow(), 24);
  }
}

}  // namespace
}  // namespace zonefix
