// The working screen: where the run sequence, the record loops and the refusals write in the
// band below the title (rows 11 to 23), the labels at column 20 and the values at column 35.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "errors/run_end.h"
#include "record/user_record.h"
#include "state/program_state.h"

namespace zonefix {

inline constexpr int16_t kBandFirstRow = 11;  // the working band: rows 11 to 23
inline constexpr int16_t kBandLastRow = 23;   // also the row of the closing message
inline constexpr int16_t kBelowTitleRow = 6;  // the first row below the title frame
inline constexpr int kLabelColumn = 20;       // where labels and the prompt's lines start
inline constexpr int kValueColumn = 35;       // where the values start, after the labels
inline constexpr int kRefusalRow = 13;        // the refusal of a run that does nothing
inline constexpr int kNoticeRow = 18;         // notices in the loop; the cancel message
inline constexpr int kRecordsReadRow = 19;    // the counter of records read
inline constexpr int kRecordsFixedRow = 21;   // the counter of records fixed

// A value of the record on the working screen: the field it shows, its row and width.
struct ShownField {
  UserField field;
  int row;
  std::size_t width;
};
inline constexpr ShownField kShownName{kNameField, 11, 35};
inline constexpr ShownField kShownCity{kCityField, 13, 35};
inline constexpr ShownField kShownVoice{kVoiceField, 15, kPhoneWidth};
inline constexpr ShownField kShownData{kDataField, 17, kPhoneWidth};

// The decimal digits of a counter, as CounterText gives them, in a fixed array.
class CounterDigits {
 public:
  explicit CounterDigits(int32_t value);
  std::string_view view() const { return {digits_.data() + start_, digits_.size() - start_}; }

 private:
  std::array<char, 11> digits_{};  // the digits end the array; a minus sign may lead them
  std::size_t start_ = 0;          // where the text starts
};

// Requests the pair `fore` on `back` through SetColours.
void SetColourRequest(ProgramState& state, int16_t fore, int16_t back);

// Writes `text` at `row`, `column` in the current colours.
void WriteAt(ProgramState& state, int row, int column, std::string_view text);

// Lays out the six labels of the working screen and the two counters at 0.
void ShowWorkingScreen(ProgramState& state);

// Writes `value`, padded or cut to the width of `shown`, at its place.
void ShowValue(ProgramState& state, const ShownField& shown, std::string_view value);

// Writes counter `value` at column 35 of `row`.
void ShowCounter(ProgramState& state, int row, int32_t value);

// Shows `notice` centred on the notice row.
void ShowNotice(ProgramState& state, const Text& notice);

// The screen line of `end` from the table of run ends, for UserFilePath, with `n` for {n}.
Text EndScreenLine(const ProgramState& state, RunEnd end, std::string_view n = {});

// Ends the run as `end` with nothing done: clears rows `first_cleared` to 23 and shows its
// screen line (with `n` for {n}) on the refusal row. Does not return.
[[noreturn]] void RefuseRun(ProgramState& state, RunEnd end, std::string_view n = {},
                            int16_t first_cleared = kBandFirstRow);

}  // namespace zonefix
