// The host text screen's size, why it is shown, and the writes held back for it; the screen
// itself is the cell screen (cell_screen.h).
#pragma once

namespace zonefix::platform {

inline constexpr int kScreenRows = 25;
// The fewest terminal rows that show the screen: row 25 holds only the frame's bottom line.
inline constexpr int kLeastTerminalRows = 24;
inline constexpr int kScreenColumns = 80;

// Why the screen is being shown now; renderers decide what each reason costs.
enum class PresentReason {
  kProgress,     // work is going on; a renderer may skip frames to stay near 30 a second
  kBeforeKey,    // the program is about to wait for a keystroke
  kBeforePause,  // the program is about to wait out a timed pause
  kEnd,          // the program is ending; this is the last screen
};

class CellScreen;

// Writes to the screen that their owner holds back, for work that changes a few cells many
// times between two frames: the screen makes them before any other operation on it, and
// before any frame that shows the cells.
class DeferredWrites {
 public:
  virtual ~DeferredWrites() = default;

  // True when writes are held back. Not virtual: the screen asks before every operation.
  bool Pending() const { return pending_; }
  // Makes the held-back writes on `screen` (clearing Pending first, as they use the screen).
  virtual void Make(CellScreen& screen) = 0;

 protected:
  // Kept by the owner: true from the first write held back until Make.
  void set_pending(bool pending) { pending_ = pending; }

 private:
  bool pending_ = false;  // writes are held back
};

}  // namespace zonefix::platform
