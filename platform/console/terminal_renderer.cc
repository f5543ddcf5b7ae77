#include "platform/console/terminal_renderer.h"

#include "platform/console/cp437.h"

namespace zonefix::platform {

namespace {

constexpr double kProgressFrameSeconds = 1.0 / 30;

// ANSI colour number of each PC palette colour 0-7 (blue and red, cyan and brown swap).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kResetAttributes[] = "\x1b[0m";

void AppendCursorPosition(int row, int column, std::string& frame) {
  frame += "\x1b[";
  frame += std::to_string(row);
  frame += ';';
  frame += std::to_string(column);
  frame += 'H';
}

}  // namespace

TerminalRenderer::TerminalRenderer(OutputSink& output, bool colour, std::function<double()> now)
    : output_(output), colour_(colour), now_(std::move(now)) {}

void TerminalRenderer::Present(const ScreenImage& image, PresentReason reason) {
  if (reason == PresentReason::kProgress) {
    const double now = now_();
    if (now - lastFrameTime_ < kProgressFrameSeconds) {
      held_ = Held{&image.cells, image.cursorRow, image.cursorColumn, image.cursorVisible};
      return;
    }
    lastFrameTime_ = now;
  }
  held_ = Held{};
  finished_ = false;
  std::string frame;
  Draw(image, frame);
  if (reason == PresentReason::kEnd) {
    frame += kResetAttributes;
    frame += kShowCursor;
    terminalAttribute_ = -1;
    terminalCursorVisible_ = 1;
    finished_ = true;
  }
  if (!frame.empty()) output_.Write(frame);
}

void TerminalRenderer::Bell() {
  FlushHeld();
  output_.Write("\a");
}

void TerminalRenderer::Finish() {
  FlushHeld();
  if (finished_) return;
  output_.Write(std::string(kResetAttributes) + kShowCursor);
  terminalAttribute_ = -1;
  terminalCursorVisible_ = 1;
  finished_ = true;
}

void TerminalRenderer::Invalidate() {
  shownKnown_ = false;
  terminalCursorVisible_ = -1;
}

void TerminalRenderer::FlushHeld() {
  if (held_.cells == nullptr) return;
  const Held held = held_;
  held_ = Held{};
  std::string frame;
  Draw(ScreenImage{*held.cells, held.cursorRow, held.cursorColumn, held.cursorVisible}, frame);
  if (!frame.empty()) output_.Write(frame);
}

void TerminalRenderer::Draw(const ScreenImage& image, std::string& frame) {
  if (!shownKnown_) {
    // The first frame starts from a cleared main screen and draws every cell.
    frame += kResetAttributes;
    frame += "\x1b[H\x1b[2J";
    terminalAttribute_ = -1;
    terminalRow_ = 1;
    terminalColumn_ = 1;
  }
  bool cursorHidden = false;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = image.cells[row - 1][column - 1];
      Cell& shown = shown_[row - 1][column - 1];
      if (shownKnown_ && shown == cell) continue;
      if (!cursorHidden && terminalCursorVisible_ != 0) {
        // Hide the cursor while cells change, so that it does not flicker across them.
        frame += kHideCursor;
        terminalCursorVisible_ = 0;
        cursorHidden = true;
      }
      if (terminalRow_ != row || terminalColumn_ != column) {
        AppendCursorPosition(row, column, frame);
      }
      if (terminalAttribute_ != cell.attribute) {
        AppendAttribute(cell.attribute, frame);
        terminalAttribute_ = cell.attribute;
      }
      frame += Cp437Glyph(cell.character);
      shown = cell;
      terminalRow_ = row;
      // After the last column the terminal waits to wrap; its column is then not known.
      terminalColumn_ = column < kScreenColumns ? column + 1 : 0;
    }
  }
  shownKnown_ = true;
  if (terminalRow_ != image.cursorRow || terminalColumn_ != image.cursorColumn) {
    AppendCursorPosition(image.cursorRow, image.cursorColumn, frame);
    terminalRow_ = image.cursorRow;
    terminalColumn_ = image.cursorColumn;
  }
  const int visible = image.cursorVisible ? 1 : 0;
  if (terminalCursorVisible_ != visible) {
    frame += visible ? kShowCursor : kHideCursor;
    terminalCursorVisible_ = visible;
  }
}

void TerminalRenderer::AppendAttribute(uint8_t attribute, std::string& frame) const {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool blink = (attribute & 0x80) != 0;
  frame += "\x1b[0";
  if (colour_) {
    if (blink) frame += ";5";
    frame += ';';
    frame += std::to_string((foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7]);
    frame += ';';
    frame += std::to_string(40 + kAnsiColour[background]);
  } else {
    // Plain: bright is bold, a light background is reverse video.
    if (foreground & 0x08) frame += ";1";
    if (blink) frame += ";5";
    if (background != 0) frame += ";7";
  }
  frame += 'm';
}

}  // namespace zonefix::platform
