#include "update/working_screen/shown_record.h"

#include "record/fields.h"
#include "update/working_screen/working_screen.h"

namespace zonefix {

namespace {

static_assert(kDataField.position + PaddedText<14>::kBlockWidth <= ShownRecord::kKeptBytes &&
              kCityField.position + PaddedText<35>::kBlockWidth <= ShownRecord::kKeptBytes &&
              ShownRecord::kKeptBytes <= kDataSegmentSize - kRecordBufferOffset);

// Sets `shown` to `field`'s text in the whole record `bytes`, padded or cut.
template <std::size_t Width>
void SetFrom(const uint8_t* bytes, const UserField& field, PaddedText<Width>& shown) {
  shown.SetFromReadable(reinterpret_cast<const char*>(bytes) + field.position,
                        KeptLength(field, bytes[field.position - 1]));
}

void WriteAt(platform::CellScreen& screen, int row, std::string_view value) {
  screen.MoveCursor(row, kValueColumn);
  screen.WriteText(value);
}

}  // namespace

void ShownRecord::SetShownValues() {
  from_record_ = false;
  SetFrom(kept_.data(), kShownName.field, state_.ShownName);
  SetFrom(kept_.data(), kShownCity.field, state_.ShownCity);
  SetFrom(kept_.data(), kShownVoice.field, state_.VoicePhone);
  SetFrom(kept_.data(), kShownData.field, state_.DataPhone);
}

void ShownRecord::Make(platform::CellScreen& screen) {
  const bool shown = shown_;
  const bool fixed = fixed_;
  shown_ = false;
  fixed_ = false;
  set_pending(false);
  if (shown && from_record_) SetShownValues();
  // A count of fixed records older than the values shown goes first, so that the cursor is
  // left where the last of today's writes leaves it.
  if (fixed && !fixed_last_) {
    WriteAt(screen, kRecordsFixedRow, CounterDigits(state_.RecordsFixed).view());
  }
  if (shown) {
    WriteAt(screen, kShownName.row, state_.ShownName.view());
    WriteAt(screen, kRecordsReadRow, CounterDigits(state_.RecordsRead).view());
    WriteAt(screen, kShownCity.row, state_.ShownCity.view());
    WriteAt(screen, kShownVoice.row, state_.VoicePhone.view());
    WriteAt(screen, kShownData.row, state_.DataPhone.view());
  }
  if (fixed && fixed_last_) {
    WriteAt(screen, kRecordsFixedRow, CounterDigits(state_.RecordsFixed).view());
  }
}

}  // namespace zonefix
