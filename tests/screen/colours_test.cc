/*
 * Checks how a requested colour pair is adapted to the display and which attribute byte text then
 * gets. Each table row goes through ExpectAdaptation, which builds a new console and state, so no
 * row sees colours left by another. The last test checks what ProbeDisplay reports for both kinds
 * of display.
 */
#include "screen/colours.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace zonefix {
namespace {

struct PairCase {
  int16_t fore, back;                  // requested
  int16_t adapted_fore, adapted_back;  // after SetColours
  uint8_t attribute;                   // of text written afterwards
};

// Requests the pair, writes one character and checks the adapted pair and its attribute.
void ExpectAdaptation(bool colour_display, const PairCase& c) {
  testing::FakeConsole console;
  // The display kind must be set before SetColours runs, because the call rewrites the pair in
  // `state` in place.
  console.screen.recorder.colour = colour_display;
  ProgramState state;
  console.Attach(state);
  state.ForeColour = c.fore;
  state.BackColour = c.back;
  SetColours(state);
  EXPECT_EQ(state.ForeColour, c.adapted_fore) << c.fore << "," << c.back;
  EXPECT_EQ(state.BackColour, c.adapted_back) << c.fore << "," << c.back;
  console.screen.WriteText("x");
  EXPECT_EQ(console.screen.AttributeAt(1, 1), c.attribute) << c.fore << "," << c.back;
}

TEST(SetColoursTest, ColourAdaptation) {
  // The attribute is background x 16 + foreground, and a foreground of 16 or more sets bit 7 for
  // its 16: 30 on 1 is 0x80 + 0x10 + 14 = 0x9E.
  const PairCase cases[] = {
      {7, 0, 11, 1, 0x1B},
      {15, 0, 14, 1, 0x1E},
      {31, 0, 30, 1, 0x9E},
      {0, 7, 0, 7, 0x70},
      {2, 3, 2, 3, 0x32},
      // An adapted pair stays as it is.
      {11, 1, 11, 1, 0x1B},
      {14, 1, 14, 1, 0x1E},
      {30, 1, 30, 1, 0x9E},
  };
  for (const PairCase& c : cases) ExpectAdaptation(true, c);
}

TEST(SetColoursTest, MonochromeAdaptation) {
  // On background 0, 3 and 7 give 7, 12 and 15 give 15, and 20 and 31 give 31: the hue goes,
  // brightness and blinking stay. The other backgrounds here give 0 on 7.
  const PairCase cases[] = {
      {7, 0, 7, 0, 0x07},   {15, 0, 15, 0, 0x0F}, {3, 0, 7, 0, 0x07},
      {12, 0, 15, 0, 0x0F}, {20, 0, 31, 0, 0x8F}, {31, 0, 31, 0, 0x8F},
      {15, 7, 0, 7, 0x70},  {7, 9, 0, 7, 0x70},   {0, 7, 0, 7, 0x70},
  };
  for (const PairCase& c : cases) ExpectAdaptation(false, c);
}

TEST(ProbeDisplayTest, AdapterFlagsFollowTheDisplay) {
  testing::FakeConsole console;
  ProgramState state;
  console.Attach(state);
  const DisplayProbe colour = ProbeDisplay(state);
  EXPECT_NE(colour.adapter_flags, 0);
  EXPECT_EQ(colour.columns, 80);
  EXPECT_EQ(colour.rows, 25);
  // The same state is probed again, so the flags have to follow the display as it is at the call,
  // not an earlier probe.
  console.screen.recorder.colour = false;
  EXPECT_EQ(ProbeDisplay(state).adapter_flags, 0);
}

}  // namespace
}  // namespace zonefix
