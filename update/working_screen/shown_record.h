// The values of the newest record on the working screen, written into the cells only when
// the screen is next used or a frame shows it, so that a record costs no cell writes.
// Shaped for speed: see the Budgets of ARCHITECTURE.md.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/console/cell_screen.h"
#include "record/fields.h"
#include "state/program_state.h"
#include "update/working_screen/working_screen.h"

namespace zonefix {

// The shown values of the newest record: ShownName, ShownCity, VoicePhone, DataPhone,
// RecordsRead and RecordsFixed, written at column 35 of their rows in that order, as the
// record loop shows them, when the screen makes its deferred writes.
class ShownRecord : public platform::DeferredWrites {
 public:
  // The first bytes of a record kept by MarkShownFrom: every shown field with the blocks
  // PaddedText::SetFromReadable reads after it, in whole 16-byte blocks.
  static constexpr std::size_t kKeptBytes = 112;

  explicit ShownRecord(ProgramState& state) : state_(state) {}

  // The newest record's name, city, phones and RecordsRead are set and not yet on the screen.
  void MarkShown() {
    from_record_ = false;
    shown_ = true;
    fixed_last_ = false;
    set_pending(true);
  }
  // As MarkShown, with the name, city and phones those of the whole record at `record` (at
  // least kShortestUserRecord bytes, kKeptBytes readable): its bytes are kept, and ShownName,
  // ShownCity, VoicePhone and DataPhone are set from them when the writes are made.
  void MarkShownFrom(const uint8_t* record) {
    MarkShown();
    std::memcpy(kept_.data(), record, kKeptBytes);
    from_record_ = true;
  }
  // RecordsFixed is set after the newest record's other values and not yet on the screen.
  void MarkFixed() {
    fixed_ = true;
    fixed_last_ = true;
    set_pending(true);
  }

  // The first kKeptBytes bytes of the record MarkShownFrom was given last, as they were then.
  const uint8_t* kept() const { return kept_.data(); }

  void Make(platform::CellScreen& screen) override;

 private:
  // Sets ShownName, ShownCity, VoicePhone and DataPhone from the kept record.
  void SetShownValues();

  ProgramState& state_;
  std::array<uint8_t, kKeptBytes> kept_{};  // the newest record's first bytes, for MarkShownFrom
  bool from_record_ = false;                // the shown values are still to be set from kept_
  bool shown_ = false;                      // the record's values wait to be written
  bool fixed_ = false;                      // RecordsFixed waits to be written
  bool fixed_last_ = false;  // RecordsFixed was set after the values: it is written last
};

// Holds a screen's deferred writes for a scope and makes them when it ends, however it ends.
class DeferredWritesScope {
 public:
  // Holds `writes`; nullptr holds none.
  DeferredWritesScope(platform::CellScreen& screen, platform::DeferredWrites* writes)
      : screen_(screen) {
    screen_.SetDeferredWrites(writes);
  }
  ~DeferredWritesScope() { screen_.SetDeferredWrites(nullptr); }
  DeferredWritesScope(const DeferredWritesScope&) = delete;
  DeferredWritesScope& operator=(const DeferredWritesScope&) = delete;

 private:
  platform::CellScreen& screen_;
};

}  // namespace zonefix
