// The newest record's values held back from the cells: a terminal sees the same bytes, frame
// for frame and around a bell, as when every record is written into the cells at once.
#include "update/working_screen/shown_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/bell_tone.h"
#include "platform/console/cell_screen.h"
#include "platform/console/terminal_renderer.h"
#include "support/recording_output.h"

namespace zonefix {
namespace {

using platform::PresentReason;

// How the values of each record reach the screen.
enum class Shown {
  kWritten,     // set in ProgramState and written into the cells at once
  kHeld,        // set in ProgramState and held back
  kFromRecord,  // held back as the record's bytes, which the next record then overwrites
};

// Puts `text` as the length-prefixed field at `field` of RecordBuffer.
void PutField(ProgramState& state, const UserField& field, const std::string& text) {
  uint8_t* at = RecordBufferBytes(state) + field.position - 1;
  *at = static_cast<uint8_t>(text.size());
  std::memcpy(at + 1, text.data(), text.size());
}

// Shows `records` records on a terminal whose clock moves `step` seconds a record, in the
// way `how`; a bell rings after record `bell_after`, following a screen write as the fault
// report does. Every write to the terminal.
std::vector<std::string> ShowRecords(Shown how, int records, double step, int bell_after) {
  const bool held = how != Shown::kWritten;
  testing::RecordingOutput output;
  double now = 0;
  platform::TerminalRenderer renderer(output, true);
  platform::CellScreen screen(renderer, [&now] { return now; });
  platform::BellTone bell(screen, renderer);
  screen.SetColourPair(14, 1);
  screen.ClearScreen();
  ProgramState state;
  ShownRecord shown(state);
  std::optional<DeferredWritesScope> scope;
  if (held) scope.emplace(screen, &shown);
  for (int i = 1; i <= records; ++i) {
    const std::string text = "RECORD " + std::to_string(i * 7919 % 1000);
    const std::string city = i % 2 == 0 ? "" : text + " CITY";
    const std::string voice = "714-242-" + std::to_string(1000 + i);
    const std::string data = i % 3 == 0 ? "" : "213-555-0101";
    ++state.RecordsRead;
    if (how == Shown::kFromRecord) {
      std::memset(RecordBufferBytes(state), 'x', 120);
      PutField(state, kNameField, text);
      PutField(state, kCityField, city);
      PutField(state, kVoiceField, voice);
      PutField(state, kDataField, data);
      shown.MarkShownFrom(RecordBufferBytes(state));
      std::memset(RecordBufferBytes(state), 'y', 120);
    } else {
      state.ShownName.Set(text);
      state.ShownCity.Set(city);
      state.VoicePhone.Set(voice);
      state.DataPhone.Set(data);
      shown.MarkShown();
    }
    if (i % 3 != 1) {
      ++state.RecordsFixed;
      shown.MarkFixed();
    }
    if (!held) shown.Make(screen);
    screen.Present(PresentReason::kProgress);
    now += step;
    if (i == bell_after) {
      screen.MoveCursor(23, 2);
      screen.WriteText("FAULT");
      bell.Sound(660, 1);
    }
  }
  screen.MoveCursor(23, 26);
  screen.WriteText("DONE");
  screen.Present(PresentReason::kBeforeKey);
  scope.reset();
  return output.writes;
}

TEST(ShownRecordTest, ATerminalSeesTheSameFramesAsWhenEveryRecordIsWritten) {
  const struct {
    int records;
    double step;  // seconds a record
    int bell_after;
  } cases[] = {{40, 0.01, 20}, {40, 0.01, 21}, {200, 0.001, 100}, {12, 0.05, 6}, {3, 0.0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    const std::vector<std::string> written =
        ShowRecords(Shown::kWritten, c.records, c.step, c.bell_after);
    EXPECT_GE(written.size(), 2u);
    for (const Shown how : {Shown::kHeld, Shown::kFromRecord}) {
      const std::vector<std::string> held = ShowRecords(how, c.records, c.step, c.bell_after);
      ASSERT_EQ(held.size(), written.size());
      for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(held[i], written[i]) << i;
    }
  }
}

TEST(CounterDigitsTest, SameTextAsCounterText) {
  for (const int32_t value : {0, 7, 10, 65535, 99999, -1, -450, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(CounterDigits(value).view(), CounterText(value)) << value;
  }
}

}  // namespace
}  // namespace zonefix
