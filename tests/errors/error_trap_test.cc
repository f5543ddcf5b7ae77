/*
 * Raises fault numbers through ErrorTrap on a fake console and checks what a run leaves behind:
 * rows 19 to 23, the tones, the fake clock and the exit status. Each test builds a Trap, whose
 * constructor puts earlier content and colours on the screen, so that clearing and recolouring
 * show. Trap::Run then raises the fault inside RunToEnd, and the test reads the screen after
 * Shutdown has finished with it. Every case needs a Trap of its own, because screen, clock and
 * tones carry over from one run to the next.
 */
#include "errors/error_trap.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "errors/run_to_end.h"
#include "platform/host.h"
#include "support/fake_host.h"

namespace zonefix {
namespace {

using testing::FakeConsole;

// Background 1 in the high four bits and foreground 14 in the low four: 1 * 16 + 14 = 0x1E, the
// pair that Trap's constructor sets.
constexpr uint8_t kColoursOfTheMoment = 0x1E;  // yellow on blue

// A tone generator that notes, at each tone, whether any report text is on the screen yet.
class WatchingTone : public platform::Tone {
 public:
  explicit WatchingTone(const testing::FakeScreen& screen) : screen_(screen) {}
  void Sound(int frequency, int) override {
    frequencies.push_back(frequency);
    // Columns 2 to 78 are 77 cells. The '#' filling counts as text too, so text_shown stays false
    // only if rows 20-23 were cleared before the first tone.
    for (int row = 20; row <= 23; ++row) text_shown |= screen_.RowText(row, 2, 78) != Blanks(77);
  }
  std::vector<int> frequencies;  // in the order sounded
  bool text_shown = false;       // some row 20-23 held text at a tone

 private:
  const testing::FakeScreen& screen_;
};

struct Trap {
  Trap() : tone(console.screen) {
    // Attach has to come first, since the next line reaches the tone through state.host.
    console.Attach(state);
    state.host->tone = &tone;
    for (int row = 19; row <= 23; ++row) {
      console.screen.MoveCursor(row, 1);
      console.screen.WriteText(std::string(80, '#'));  // earlier screen content
    }
    // Set after the filling, which therefore keeps the start-up colours; a cell showing 0x1E later
    // was written or cleared by the report.
    console.screen.SetColourPair(14, 1);
  }
  // Traps `fault` inside the outermost run function's ladder, as a run does; true when the
  // run ended through Shutdown, which presents the screen for the end last.
  bool Run(int16_t fault) {
    start = console.clock.now;
    const int status = RunToEnd(state, nullptr, [fault](ProgramState& s) { ErrorTrap(s, fault); });
    const auto& presented = console.screen.recorder.presented;
    return status == state.ExitStatus && !presented.empty() &&
           presented.back().reason == platform::PresentReason::kEnd;
  }
  std::string Row(int row) const { return console.screen.RowText(row, 2, 78); }
  // The row as shown centred: `text` starting at column 40 - length / 2.
  static std::string Centred(const std::string& text) {
    // Row() begins at column 2, so column 40 - length / 2 is index 38 - length / 2. The 17
    // characters of " ++ TRACEBACK: 69" get 30 blanks before them and 30 after. The text may have
    // at most 77 characters, or the unsigned subtraction wraps.
    const std::size_t start = 38 - text.size() / 2;
    return Blanks(start) + text + Blanks(77 - start - text.size());
  }

  // Declared before tone, whose constructor takes a reference to this console's screen.
  FakeConsole console;
  WatchingTone tone;
  ProgramState state;
  double start = 0;
};

TEST(ErrorTrapTest, GeneralFaultShowsTheTraceback) {
  struct Case {
    int16_t fault;
    std::string line;
  };
  // 69 is the last number before the disk faults, which start at 70.
  const Case cases[] = {
      {69, " ++ TRACEBACK: 69"}, {1, " ++ TRACEBACK: 1"}, {9, " ++ TRACEBACK: 9"}};
  for (const Case& c : cases) {
    Trap trap;
    ASSERT_TRUE(trap.Run(c.fault));
    EXPECT_EQ(trap.tone.frequencies, (std::vector<int>{660, 550}));
    EXPECT_FALSE(trap.tone.text_shown);
    EXPECT_EQ(trap.state.FaultNumber, c.fault);
    EXPECT_EQ(trap.Row(19), std::string(77, '#'));  // above the report, nothing changes
    EXPECT_EQ(trap.Row(20), Blanks(77));
    EXPECT_EQ(trap.Row(21), Trap::Centred(c.line));
    EXPECT_EQ(trap.Row(22), Trap::Centred(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"));
    EXPECT_EQ(trap.Row(23),
              Trap::Centred(" Program will terminate in 15 seconds - or strike any key "));
    for (int row = 21; row <= 23; ++row) {
      EXPECT_EQ(trap.console.screen.AttributeAt(row, 40), kColoursOfTheMoment) << row;
    }
    EXPECT_NEAR(trap.console.clock.now - trap.start, 15.0, 0.2);  // the whole wait
    EXPECT_EQ(trap.state.ExitStatus, 3);
    // Shutdown has parked the cursor and gone back to 0x07, while the report's cells keep their
    // colours.
    EXPECT_EQ(trap.console.screen.CursorRow(), 24);
    EXPECT_EQ(trap.console.screen.CursorColumn(), 1);
    EXPECT_EQ(trap.console.screen.CurrentAttribute(), 0x07);
  }
}

TEST(ErrorTrapTest, DiskFaultShowsItsInstruction) {
  struct Case {
    int16_t fault;
    std::string text;
  };
  const Case cases[] = {
      {70, "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY"},
      {71, "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER"},
      {72, "FAULTY FLOPPY DISK - PLEASE USE ANOTHER"},
  };
  for (const Case& c : cases) {
    Trap trap;
    trap.console.keyboard.Type(' ', trap.console.clock.now + 2);  // a key cuts the wait short
    ASSERT_TRUE(trap.Run(c.fault));
    EXPECT_EQ(trap.tone.frequencies, (std::vector<int>{660, 550}));
    EXPECT_EQ(trap.Row(20), Blanks(77));
    EXPECT_EQ(trap.Row(21), Blanks(77));
    EXPECT_EQ(trap.Row(22), Trap::Centred(c.text));
    EXPECT_EQ(trap.console.screen.AttributeAt(22, 40), kColoursOfTheMoment);
    // The general notice has a blank at either end, yet both rows read the same: 56 characters
    // start at column 12, 58 at column 11 with a blank first. Only the attribute, 0x07 here, tells
    // the two apart.
    EXPECT_EQ(trap.Row(23),
              Trap::Centred("Program will terminate in 15 seconds - or strike any key"));
    EXPECT_EQ(trap.console.screen.AttributeAt(23, 40), 0x07);
    EXPECT_NEAR(trap.console.clock.now - trap.start, 2.0, 0.2);
    // The key that ends the wait is taken from the keyboard, not left for a later read.
    EXPECT_EQ(trap.console.keyboard.consumed.size(), 1u);
    EXPECT_EQ(trap.state.ExitStatus, 3);
  }
}

TEST(ErrorTrapTest, FaultAboveTheDiskFaultsEndsWithoutNotice) {
  Trap trap;
  ASSERT_TRUE(trap.Run(80));
  EXPECT_EQ(trap.Row(22), Trap::Centred("UNEXPECTED DISK FAULT 80"));
  EXPECT_EQ(trap.Row(23), Blanks(77));
  EXPECT_EQ(trap.console.clock.now, trap.start);  // no wait
}

// A tone generator that fails, as a host device might while the report is made.
class FailingTone : public platform::Tone {
 public:
  void Sound(int, int) override { throw std::runtime_error("no tone"); }
};

TEST(ErrorTrapTest, FurtherFaultWhileReportingGoesStraightToShutdown) {
  Trap trap;
  FailingTone tone;
  trap.state.host->tone = &tone;
  ASSERT_TRUE(trap.Run(5));
  // The tone fails after the rows are cleared and before any text, and the second fault gets no
  // traceback of its own.
  EXPECT_EQ(trap.Row(21), Blanks(77));
  EXPECT_EQ(trap.state.ExitStatus, 3);
  EXPECT_EQ(trap.console.screen.CursorRow(), 24);
  EXPECT_EQ(trap.console.screen.recorder.presented.back().reason, platform::PresentReason::kEnd);
}

TEST(ErrorTrapTest, StopSignalDuringTheWaitEndsAtOnce) {
  Trap trap;
  // Pending from the start, yet the whole report is still shown; the signal takes effect at the
  // wait, and its status replaces the fault's 3.
  trap.console.stop.pending = 15;
  ASSERT_TRUE(trap.Run(5));
  EXPECT_EQ(trap.state.ExitStatus, 128 + 15);
  EXPECT_EQ(trap.console.clock.now, trap.start);  // no wait
  EXPECT_EQ(trap.Row(21), Trap::Centred(" ++ TRACEBACK: 5"));
  EXPECT_EQ(trap.Row(22), Trap::Centred(">>PLEASE WRITE DOWN THE ERROR INFORMATION<<"));
  EXPECT_EQ(trap.Row(23),
            Trap::Centred(" Program will terminate in 15 seconds - or strike any key "));
  EXPECT_EQ(trap.console.screen.CursorRow(), 24);
}

}  // namespace
}  // namespace zonefix
