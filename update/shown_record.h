// The values of the newest record on the working screen, written into the cells only when
// the screen is next used or a frame shows it, so that a record costs no cell writes.
#pragma once

#include "platform/console/screen.h"
#include "state/program_state.h"

namespace zonefix {

// The shown values of the newest record: ShownName, ShownCity, VoicePhone, DataPhone,
// RecordsRead and RecordsFixed, written at column 35 of their rows in that order, as the
// record loop shows them, when the screen makes its deferred writes.
class ShownRecord : public platform::DeferredWrites {
 public:
  explicit ShownRecord(ProgramState& state) : state_(state) {}

  // The newest record's name, city, phones and RecordsRead are set and not yet on the screen.
  void MarkShown() {
    shown_ = true;
    fixed_last_ = false;
  }
  // RecordsFixed is set after the newest record's other values and not yet on the screen.
  void MarkFixed() {
    fixed_ = true;
    fixed_last_ = true;
  }

  bool Pending() const override { return shown_ || fixed_; }
  void Make(platform::Screen& screen) override;
  void CursorAfter(int& row, int& column) const override;

 private:
  ProgramState& state_;
  bool shown_ = false;       // the record's values wait to be written
  bool fixed_ = false;       // RecordsFixed waits to be written
  bool fixed_last_ = false;  // RecordsFixed was set after the values: it is written last
};

// Holds a screen's deferred writes for a scope and makes them when it ends, however it ends.
class DeferredWritesScope {
 public:
  DeferredWritesScope(platform::Screen& screen, platform::DeferredWrites& writes)
      : screen_(screen) {
    screen_.SetDeferredWrites(&writes);
  }
  ~DeferredWritesScope() { screen_.SetDeferredWrites(nullptr); }
  DeferredWritesScope(const DeferredWritesScope&) = delete;
  DeferredWritesScope& operator=(const DeferredWritesScope&) = delete;

 private:
  platform::Screen& screen_;
};

}  // namespace zonefix
