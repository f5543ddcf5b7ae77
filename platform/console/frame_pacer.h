// The pace of progress frames, shared by the renderers that draw on a live screen: at most
// about 30 a second, a frame that comes too soon held back (where its cells are and its
// cursor, nothing copied) until it is drawn or a newer one takes its place.
// Shaped for the bytes to the terminal: see the Budgets of ARCHITECTURE.md.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "platform/console/cell_screen.h"
#include "platform/console/screen.h"

namespace zonefix::platform {

class FramePacer {
 public:
  // The least time between two progress frames, in seconds.
  static constexpr double kProgressFrameSeconds = 1.0 / 30;

  // Paces by `now`, steady seconds.
  explicit FramePacer(std::function<double()> now) : now_(std::move(now)) {}

  // Whether a progress frame would be drawn now.
  bool Due() const { return now_() - last_frame_time_ >= kProgressFrameSeconds; }

  // Holds `image` back to be drawn later.
  void Hold(const ScreenImage& image) {
    held_ = Held{&image.cells, image.cursor_row, image.cursor_column, image.cursor_visible};
  }

  // Whether `image`, presented for `reason`, is drawn now. A progress frame too soon after
  // the last is held instead; a frame drawn now drops the one held.
  bool Admit(const ScreenImage& image, PresentReason reason) {
    if (reason == PresentReason::kProgress) {
      const double now = now_();
      if (now - last_frame_time_ < kProgressFrameSeconds) {
        Hold(image);
        return false;
      }
      last_frame_time_ = now;
    }
    held_ = Held{};
    return true;
  }

  // The frame held back, no longer held; nothing when none is.
  std::optional<ScreenImage> TakeHeld() {
    if (held_.cells == nullptr) return std::nullopt;
    const Held held = std::exchange(held_, Held{});
    return ScreenImage{*held.cells, held.cursor_row, held.cursor_column, held.cursor_visible};
  }

 private:
  // A progress frame held back: where its cells are and its cursor.
  struct Held {
    const CellGrid* cells = nullptr;  // the screen's own cells; nullptr: no frame is held
    int cursor_row = 1;
    int cursor_column = 1;
    bool cursor_visible = true;
  };

  std::function<double()> now_;
  double last_frame_time_ = -1e9;  // when the last progress frame was drawn
  Held held_{};                    // the progress frame held back, if any
};

}  // namespace zonefix::platform
