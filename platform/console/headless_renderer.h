// Shows the screen as plain text when standard output is not a terminal.
#pragma once

#include <string>

#include "platform/console/cell_screen.h"
#include "platform/console/cp437.h"
#include "platform/console/output_sink.h"

namespace zonefix::platform {

// Before each key wait and pause, and once at the end, prints the screen as 25 lines of
// text (UTF-8, or the glyphs of `glyphs`) without trailing blanks; snapshots are separated by
// a line holding a form feed. Blank screens and repeats of the snapshot just printed are left
// out.
class HeadlessRenderer : public Renderer {
 public:
  explicit HeadlessRenderer(OutputSink& output, const GlyphSet& glyphs = Utf8Glyphs())
      : output_(output), glyphs_(glyphs) {}

  bool Present(const ScreenImage& image, PresentReason reason) override;
  bool ColourDisplay() const override { return false; }
  // Progress frames are never drawn: only the waits and the end are.
  bool ShowsProgress() const override { return false; }

  // The 25 lines of text for a grid of cells, in `glyphs`.
  static std::string Snapshot(const CellGrid& cells, const GlyphSet& glyphs = Utf8Glyphs());

 private:
  OutputSink& output_;
  GlyphSet glyphs_;            // how the output shows each cell's byte
  std::string last_snapshot_;  // the snapshot printed last; empty before the first
  bool ended_ = false;         // the end screen has been printed
};

}  // namespace zonefix::platform
