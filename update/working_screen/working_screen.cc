/*
 * Draws the working screen and the messages that appear on it. ShowWorkingScreen lays down the
 * labels and zero counters, and the other writers then overwrite single rows by moving the host
 * screen's cursor and writing there. RefuseRun replaces the screen with a refusal and ends the
 * run.
 */
#include "update/working_screen/working_screen.h"

#include "errors/run_end.h"
#include "platform/console/screen.h"
#include "platform/host.h"
#include "screen/colours.h"
#include "screen/message_rows.h"

namespace zonefix {

namespace {

// A label of the working screen, at column 20 of its row.
struct Label {
  int row;
  const char* text;
};

// Each text is 15 characters long, so a label starting at column 20 ends right before the values
// at column 35.
constexpr Label kWorkingLabels[] = {
    {kShownName.row, "  User's Name: "},  {kShownCity.row, " Calling from: "},
    {kShownVoice.row, "  Voice Phone: "}, {kShownData.row, "   Data Phone: "},
    {kRecordsReadRow, "Records  Read: "}, {kRecordsFixedRow, "Records Fixed: "},
};

}  // namespace

CounterDigits::CounterDigits(int32_t value) {
  // Built from the end; the magnitude as unsigned so that the most negative value fits.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  start_ = digits_.size();
  // Testing after the digit is stored gives 0 its one digit. For -305 the loop stores 5, 0, 3
  // backwards, then the sign goes in front.
  do {
    digits_[--start_] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits_[--start_] = '-';
}

void SetColourRequest(ProgramState& state, int16_t fore, int16_t back) {
  state.ForeColour = fore;
  state.BackColour = back;
  SetColours(state);
}

void WriteAt(ProgramState& state, int row, int column, std::string_view text) {
  state.host->screen->MoveCursor(row, column);
  state.host->screen->WriteText(text);
}

void ShowWorkingScreen(ProgramState& state) {
  ClearBand(state, kBandFirstRow, kBandLastRow);
  SetColourRequest(state, 7, 0);
  for (const Label& label : kWorkingLabels) WriteAt(state, label.row, kLabelColumn, label.text);
  SetColourRequest(state, 15, 0);
  WriteAt(state, kRecordsReadRow, kValueColumn, "0");
  WriteAt(state, kRecordsFixedRow, kValueColumn, "0");
}

void ShowValue(ProgramState& state, const ShownField& shown, std::string_view value) {
  // Padding to the field's width wipes the tail of a longer value shown before.
  WriteAt(state, shown.row, kValueColumn, PadOrCut(value, shown.width));
}

void ShowCounter(ProgramState& state, int row, int32_t value) {
  WriteAt(state, row, kValueColumn, CounterText(value));
}

void ShowNotice(ProgramState& state, const Text& notice) {
  ShowMessageOnRow(state, kNoticeRow, notice);
}

Text EndScreenLine(const ProgramState& state, RunEnd end, std::string_view n) {
  RunEndValues values;
  values.file = kUserFileName;
  values.path = state.UserFilePath;
  values.n = n;
  return FillIn(RunEndRowOf(end).screen, values);
}

void RefuseRun(ProgramState& state, RunEnd end, std::string_view n, int16_t first_cleared) {
  ClearBand(state, first_cleared, kBandLastRow);
  ShowMessageOnRow(state, kRefusalRow, EndScreenLine(state, end, n));
  // Comes last, once the message is up. OpenUserFile has no return after its refusals, so it
  // relies on control not coming back.
  EndRun(state, end);
}

}  // namespace zonefix
