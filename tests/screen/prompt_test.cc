/*
 * Checks key prompts, single key reads, timed pauses and beeps against a fake keyboard, clock,
 * screen, tone player and stop signal. Keys are scripted first, optionally with a time of arrival;
 * the call under test then takes them from the script while the fake clock moves on, and the test
 * compares what was consumed, echoed and left in ProgramState. The pause tests work out the
 * expected end from the clock itself, through Reading and ChangesBetween. Tables use a fresh
 * console for each case, since keys, time and AllowedKeys carry over between calls.
 */
#include "screen/prompt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/console/stop_signal.h"
#include "support/fake_host.h"

namespace zonefix {
namespace {

using platform::PresentReason;

class PromptTest : public ::testing::Test {
 protected:
  PromptTest() {
    console.Attach(state);
    console.screen.MoveCursor(20, 30);
  }

  testing::FakeConsole console;
  ProgramState state;
};

TEST_F(PromptTest, PromptKeyAcceptsOnlyAllowedKeys) {
  struct Case {
    std::string typed;     // keys in the buffer, in order
    std::string answer;    // KeyAnswer afterwards
    std::string echoed;    // what appears at the cursor
    std::size_t consumed;  // keys taken
    std::string allowed_after;
  };
  const std::string yes_no = "YN\r";
  // With a list of allowed keys the typed letter is raised to upper case before it is matched and
  // echoed, so "y" answers "Y". In "x7qn" three keys are taken and dropped before "n" is accepted,
  // which makes 4 consumed.
  const Case cases[] = {
      {"y", "Y", "Y", 1, ""},
      {"N", "N", "N", 1, ""},
      {"\r", "\r", "\r", 1, ""},
      {"x7qn", "N", "N", 4, ""},        // unacceptable keys are skipped one by one
      {"\x1b", "\x1b", "", 1, yes_no},  // Escape ends it, not echoed, keys kept
      {"a\x1by", "\x1b", "", 2, yes_no},
      {"Yn", "Y", "Y", 1, ""},  // the second key stays for the
                                // next read
  };
  for (const Case& c : cases) {
    testing::FakeConsole fresh;
    ProgramState s;
    fresh.Attach(s);
    fresh.screen.MoveCursor(20, 30);
    fresh.keyboard.TypeText(c.typed.c_str());
    s.AllowedKeys = yes_no;
    PromptKey(s);
    EXPECT_EQ(s.KeyAnswer, c.answer) << c.typed;
    // One cell more than the echo is read, so a second echoed character would show up in place of
    // the blank.
    EXPECT_EQ(fresh.screen.RowText(20, 30, 30 + c.echoed.size()), c.echoed + " ") << c.typed;
    EXPECT_EQ(fresh.keyboard.consumed.size(), c.consumed) << c.typed;
    EXPECT_EQ(s.AllowedKeys, c.allowed_after) << c.typed;
    EXPECT_FALSE(fresh.screen.CursorVisible());
    EXPECT_EQ(s.KeyboardEnded, FALSE);
  }
}

TEST_F(PromptTest, CursorKeysAreIgnoredWithTheCursorShown) {
  console.keyboard.TypeScan(72);
  // This key arrives only at 1005, while the clock starts at 1000, so PromptKey has to drop the
  // cursor key and wait a second time.
  console.keyboard.Type('y', 1005);
  state.AllowedKeys = "YN\r";
  PromptKey(state);
  EXPECT_EQ(state.KeyAnswer, "Y");
  const auto& presented = console.screen.recorder.presented;
  ASSERT_EQ(presented.size(), 2u);  // once before each wait
  for (const auto& p : presented) {
    EXPECT_EQ(p.reason, PresentReason::kBeforeKey);
    EXPECT_TRUE(p.cursor_visible);
  }
}

TEST_F(PromptTest, EmptyAllowedKeysTakesAnyKeyAsTyped) {
  struct Case {
    char character;
    uint8_t scan;
  };
  // No upper case here: "q" stays "q". A key without a character, given by its scan code alone, is
  // accepted too.
  const Case cases[] = {{'q', 0}, {'\0', 59}, {'\x01', 0}};
  for (const Case& c : cases) {
    testing::FakeConsole fresh;
    ProgramState s;
    fresh.Attach(s);
    fresh.screen.MoveCursor(5, 5);
    if (c.character == '\0') {
      fresh.keyboard.TypeScan(c.scan);
    } else {
      fresh.keyboard.Type(c.character);
    }
    PromptKey(s);
    // For character 0 this is a string of length 1 holding a zero byte, which is not the empty
    // answer that the end of input gives.
    EXPECT_EQ(s.KeyAnswer, std::string(1, c.character));
    EXPECT_EQ(fresh.screen.CharacterAt(5, 5), static_cast<uint8_t>(c.character));
    EXPECT_EQ(fresh.screen.CursorColumn(), 6);
  }
}

TEST_F(PromptTest, AcceptedKeyEmptiesAllowedKeysForTheNextPrompt) {
  // The "z" isn't in the list set below, yet it is accepted and keeps its case, because the first
  // accepted key emptied AllowedKeys.
  console.keyboard.TypeText("nz");
  state.AllowedKeys = "YN\r";
  PromptKey(state);
  EXPECT_EQ(state.KeyAnswer, "N");
  PromptKey(state);
  EXPECT_EQ(state.KeyAnswer, "z");
}

TEST_F(PromptTest, EndOfInputLeavesAnEmptyAnswer) {
  // The script holds one key that isn't allowed, so the prompt takes it and then meets the end of
  // the input with nothing to echo.
  console.keyboard.Type('x');
  state.AllowedKeys = "YN\r";
  PromptKey(state);
  EXPECT_EQ(state.KeyboardEnded, TRUE);
  EXPECT_EQ(state.KeyAnswer, "");
  EXPECT_FALSE(console.screen.CursorVisible());
  EXPECT_EQ(console.screen.CharacterAt(20, 30), ' ');
}

TEST_F(PromptTest, StopSignalEndsTheWait) {
  console.stop.pending = 15;
  console.keyboard.Type('y');
  state.AllowedKeys = "YN\r";
  try {
    PromptKey(state);
    FAIL() << "PromptKey returned";
  } catch (const platform::StopSignalled& stop) {
    EXPECT_EQ(stop.signal, 15);
  }
  // The signal is noticed before the waiting key is taken, so "y" is still in the script.
  EXPECT_TRUE(console.keyboard.consumed.empty());
}

TEST_F(PromptTest, ReadKeyGivesCharacterAndScanCode) {
  console.keyboard.TypeScan(80);
  console.keyboard.Type('A');
  Text character;
  // Starts at a value other than the expected 80, so the check below proves that ReadKey stored
  // the scan code.
  uint8_t scan = 1;
  ASSERT_TRUE(ReadKey(state, character, scan));
  EXPECT_EQ(character, std::string(1, '\0'));
  EXPECT_EQ(scan, 80);
  ASSERT_TRUE(ReadKey(state, character, scan));
  EXPECT_EQ(character, "A");
  EXPECT_FALSE(ReadKey(state, character, scan));
}

// The clock reading Pause counts: time x 10 rounded half to even, modulo 1000.
int Reading(double time) {
  // For example 0.25 gives 2.5 and so 2, while 0.35 gives 3.5 and so 4; 99.96 gives 1000 and wraps
  // to 0.
  return static_cast<int>(static_cast<long long>(std::nearbyint(time * 10)) % 1000);
}

// How many times the reading changes over the clock's ticks from `from` to `to`.
int ChangesBetween(double from, double to) {
  int changes = 0;
  // The clock moves in steps of 1/18.2 s. The small addition keeps a time lying exactly on a tick
  // from falling to the tick before through floating-point error.
  const double first = std::floor(from * 18.2 + 1e-6);
  int previous = Reading(first / 18.2);
  for (double tick = first + 1; tick <= std::floor(to * 18.2 + 1e-6); ++tick) {
    const int reading = Reading(tick / 18.2);
    // A tick is about 0.055 s, shorter than a tenth, so no reading is stepped over between two
    // ticks and each change counts as one tenth.
    if (reading != previous) ++changes;
    previous = reading;
  }
  return changes;
}

TEST_F(PromptTest, PauseCountsTenChangesOfTheReadingPerSecond) {
  struct Case {
    double start;  // time of day when the pause starts
    int16_t seconds;
  };
  // 99.95 s crosses the wrap of the reading from 999 to 0.
  const Case cases[] = {{1000.0, 3}, {1000.03, 1}, {99.95, 2}, {86399.5, 1}};
  for (const Case& c : cases) {
    testing::FakeConsole fresh;
    ProgramState s;
    fresh.Attach(s);
    fresh.clock.now = c.start;
    s.PauseSeconds = c.seconds;
    Pause(s);
    EXPECT_EQ(ChangesBetween(c.start, fresh.clock.now), c.seconds * 10) << c.start;
    EXPECT_EQ(s.PauseSeconds, 0);  // the countdown of tenths ran out
    // It waited on the keyboard, never spinning: a few waits per tenth at most.
    EXPECT_LE(fresh.keyboard.waits, c.seconds * 10 * 3) << c.start;
    ASSERT_FALSE(fresh.screen.recorder.presented.empty());
    EXPECT_EQ(fresh.screen.recorder.presented.front().reason, PresentReason::kBeforePause);
  }
}

TEST_F(PromptTest, PauseOfZeroOrLessReturnsAndLeavesTheKeyWaiting) {
  for (int16_t seconds : {0, -3}) {
    testing::FakeConsole fresh;
    ProgramState s;
    fresh.Attach(s);
    fresh.keyboard.Type('k');
    const double start = fresh.clock.now;
    s.PauseSeconds = seconds;
    Pause(s);
    EXPECT_EQ(fresh.clock.now, start);
    // The pause must return before it looks for a key, or the waiting one would be lost to the
    // next prompt.
    EXPECT_EQ(fresh.keyboard.script.size(), 1u);
  }
}

TEST_F(PromptTest, KeyEndsThePauseAtTheNextChangeAndIsConsumed) {
  // One key waiting from the start and a second one behind it.
  console.keyboard.TypeText("ab");
  state.PauseSeconds = 15;
  Pause(state);
  // At 1000.0 the reading is 0; one tick later 1000.055 x 10 rounds to 10001 and gives 1. Even a
  // key waiting from the start ends the pause only at that change.
  EXPECT_EQ(ChangesBetween(1000.0, console.clock.now), 1);
  ASSERT_EQ(console.keyboard.consumed.size(), 1u);
  EXPECT_EQ(console.keyboard.consumed[0].character, 'a');
  EXPECT_EQ(console.keyboard.script.size(), 1u);
  EXPECT_GT(console.clock.sleeps, 0);  // with a key waiting it slept out the tick
}

TEST_F(PromptTest, KeyTypedDuringThePauseEndsItWithinATenth) {
  console.keyboard.Type('k', 1001.23);
  state.PauseSeconds = 3;
  Pause(state);
  EXPECT_GE(console.clock.now, 1001.23);
  // The reading changes at least once in two ticks, about 0.11 s, so 0.12 leaves a little room
  // after the key's arrival.
  EXPECT_LE(console.clock.now, 1001.23 + 0.12);
  EXPECT_TRUE(console.keyboard.script.empty());
}

TEST_F(PromptTest, PauseEndsOnAStopSignal) {
  // The signal comes up after a few checks, in the middle of the wait, so Pause must go on
  // checking and not only when it starts.
  console.stop.raise_after_checks = 5;
  console.stop.signal = 1;
  state.PauseSeconds = 3;
  EXPECT_THROW(Pause(state), platform::StopSignalled);
  EXPECT_LT(console.clock.now, 1001.0);
}

TEST_F(PromptTest, BeepSoundsTwoTicks) {
  state.BeepFrequency = 660;
  Beep(state);
  state.BeepFrequency = 550;
  Beep(state);
  // Each entry is a frequency and a length in ticks, in the order played.
  const std::vector<testing::ToneRecorder::Played> expected = {{660, 2}, {550, 2}};
  EXPECT_EQ(console.tone.played, expected);
}

}  // namespace
}  // namespace zonefix
