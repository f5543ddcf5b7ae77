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

  bool Present(const platform::ScreenImage& image, platform::PresentReason reason) override {
    presented.push_back(
        {reason, image.cells, image.cursor_row, image.cursor_column, image.cursor_visible});
    return true;
  }
  bool ColourDisplay() const override { return colour; }

  bool colour = true;                // what ColourDisplay answers
  bool frames_due = true;            // false holds every progress frame back
  std::vector<Presented> presented;  // every presentation, oldest first
};

// The recorder of a FakeScreen, in a base of its own so that it is built before the screen
// that presents through it.
struct RecorderOfScreen {
  RecordingRenderer recorder;
  double seconds = 0;  // the screen's clock while frames are due
};

// A CellScreen over a RecordingRenderer, with helpers to read rows as text. Its clock moves
// a second at each reading while the recorder's frames are due, and stands before the first
// frame otherwise.
class FakeScreen : public RecorderOfScreen, public platform::CellScreen {
 public:
  FakeScreen()
      : platform::CellScreen(recorder, [this] { return recorder.frames_due ? ++seconds : -1e18; }) {
  }

  // Characters of columns first..last of a row, as raw code page 437 bytes.
  std::string RowText(int row, int first = 1, int last = platform::kScreenColumns) const;
  // The row's characters with trailing blanks removed.
  std::string TrimmedRow(int row) const;
};

}  // namespace zonefix::testing
