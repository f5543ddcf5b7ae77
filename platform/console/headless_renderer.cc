/*
 * Turns the presented grid into trimmed text and writes it only when it differs from the text last
 * written.
 */
#include "platform/console/headless_renderer.h"

namespace zonefix::platform {

std::string HeadlessRenderer::Snapshot(const CellGrid& cells, const GlyphSet& glyphs) {
  std::string text;
  for (const auto& row : cells) {
    int width = kScreenColumns;
    while (width > 0 && BlankGlyph(row[width - 1].character)) --width;
    for (int column = 0; column < width; ++column) text += glyphs[row[column].character];
    text += '\n';
  }
  return text;
}

bool HeadlessRenderer::Present(const ScreenImage& image, PresentReason reason) {
  if (reason == PresentReason::kProgress) return true;
  if (reason == PresentReason::kEnd) {
    if (ended_) return true;
    ended_ = true;
  }
  std::string snapshot = Snapshot(image.cells, glyphs_);
  // A blank grid trims to one bare newline per row, which is this string.
  if (snapshot == std::string(kScreenRows, '\n') || snapshot == last_snapshot_) return true;
  // Written text always holds newlines, so an empty `last_snapshot_` means nothing came before and
  // no separator is due.
  output_.Write(last_snapshot_.empty() ? snapshot : "\f\n" + snapshot);
  last_snapshot_ = std::move(snapshot);
  return true;
}

}  // namespace zonefix::platform
