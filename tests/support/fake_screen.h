// Test double of the text screen: real cell operations, with every presentation recorded.
#pragma once

#include <string>
#include <vector>

#include "platform/console/cell_screen.h"

namespace zonefix::testing {

// Records each Present call with a copy of the cells shown.
class RecordingRenderer : public platform::Renderer {
 public:
  struct Presented {
    platform::PresentReason reason;
    platform::CellGrid cells;
    int cursor_row;
    int cursor_column;
    bool cursor_visible;
  };

  void Present(const platform::ScreenImage& image, platform::PresentReason reason) override {
    presented.push_back(
        {reason, image.cells, image.cursor_row, image.cursor_column, image.cursor_visible});
  }
  bool ColourDisplay() const override { return colour; }
  bool FrameDue() override { return frames_due; }

  bool colour = true;                // what ColourDisplay answers
  bool frames_due = true;            // what FrameDue answers: false holds progress frames back
  std::vector<Presented> presented;  // every presentation, oldest first
};

// A CellScreen over a RecordingRenderer, with helpers to read rows as text.
class FakeScreen : public platform::CellScreen {
 public:
  FakeScreen() : platform::CellScreen(recorder) {}

  // Characters of columns first..last of a row, as raw code page 437 bytes.
  std::string RowText(int row, int first = 1, int last = platform::kScreenColumns) const;
  // The row's characters with trailing blanks removed.
  std::string TrimmedRow(int row) const;

  RecordingRenderer recorder;  // constructed before the base uses it only by reference
};

}  // namespace zonefix::testing
