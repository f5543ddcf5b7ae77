/*
 * Checks that presented screens come out as plain UTF-8 text, 25 lines to a snapshot, in an output
 * that records its writes. The fixture's screen passes its cells to the renderer on Present, and
 * the renderer compares them with what it printed before, so the order of the presentations
 * matters.
 */
#include "platform/console/headless_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/recording_output.h"

namespace zonefix::platform {
namespace {

class HeadlessRendererTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so output must stay before renderer and
  // renderer before screen.
  HeadlessRendererTest() : renderer(output), screen(renderer) {}

  // 25 lines of text: `first` on line 1, the others empty.
  static std::string Lines(const std::string& first) {
    return first + "\n" + std::string(24, '\n');
  }

  testing::RecordingOutput output;
  HeadlessRenderer renderer;
  CellScreen screen;
};

TEST_F(HeadlessRendererTest, SnapshotsAreTrimmedTextSeparatedByFormFeeds) {
  screen.SetColourPair(14, 1);
  screen.ClearScreen();
  // The explicit length keeps the zero byte, which would otherwise end the string. It shows as a
  // blank and is trimmed together with the spaces around it.
  screen.WriteText(std::string("\xc9\xcd\xbb ok\x01  \x00  ", 12));
  screen.Present(PresentReason::kBeforeKey);
  screen.MoveCursor(1, 1);
  // This overwrites the three frame characters and the space after them; "ok☺" stays from the
  // first snapshot.
  screen.WriteText("next");
  screen.Present(PresentReason::kBeforePause);
  EXPECT_EQ(output.All(), Lines("╔═╗ ok☺") + "\f\n" + Lines("nextok☺"));
  EXPECT_EQ(output.All().find('\x1b'), std::string::npos);
}

TEST_F(HeadlessRendererTest, BlankRepeatedAndProgressScreensAreLeftOut) {
  screen.Present(PresentReason::kBeforeKey);  // blank
  screen.WriteText("A");
  // A progress screen does not count as printed, so "A" still comes out at the next key wait.
  screen.Present(PresentReason::kProgress);
  EXPECT_TRUE(output.writes.empty());
  screen.Present(PresentReason::kBeforeKey);
  screen.Present(PresentReason::kBeforePause);  // same as just printed
  screen.WriteText("B");
  screen.Present(PresentReason::kEnd);
  screen.WriteText("C");
  screen.Present(PresentReason::kEnd);  // the end is printed once
  EXPECT_EQ(output.All(), Lines("A") + "\f\n" + Lines("AB"));
}

}  // namespace
}  // namespace zonefix::platform
