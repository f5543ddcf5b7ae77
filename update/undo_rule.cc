/*
 * Works out what the update would make of a backup record by running the update's own field and
 * phone routines on a private state, then compares the result with the record now in the file.
 * Decide calls AsUpdated before it looks at name or phones, so a record the update leaves alone
 * ends there. Calls share the scratch state: the constructor stores the area codes and moved
 * exchanges in it, and AsUpdated overwrites its record and field values.
 */
#include "update/undo_rule.h"

#include <algorithm>
#include <cstring>

#include "update/record_fields.h"
#include "update/record_loop.h"

namespace zonefix {

namespace {

// The bytes [start, start + count) of a record of `size` bytes, cut at its end.
struct Span {
  std::size_t start;
  std::size_t count;
};
// A start at or past the end is answered first, as size - start is unsigned and would wrap. With
// the default layout, the data phone field of a 100-byte record, Clip(92, 15, 100), gives {92, 8}.
Span Clip(std::size_t start, std::size_t count, std::size_t size) {
  if (start >= size) return {size, 0};
  return {start, std::min(count, size - start)};
}

// Whether `a` and `b` hold the same bytes in `span`.
bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b, Span span) {
  return std::equal(a.begin() + span.start, a.begin() + span.start + span.count,
                    b.begin() + span.start);
}

}  // namespace

const char* UndoReason(UndoVerdict verdict) {
  switch (verdict) {
    case UndoVerdict::kPutBack:
      return "phones put back";
    case UndoVerdict::kNotMoved:
      return "not changed by the update";
    case UndoVerdict::kNameChanged:
      return "name changed since the update";
    case UndoVerdict::kPhoneEdited:
      return "phone changed since the update";
    case UndoVerdict::kAlreadyUndone:
      return "phones already as in the backup";
    case UndoVerdict::kBeyondBackup:
      return "not in the backup";
  }
  return "";
}

UndoRule::UndoRule(const RecordLayout& layout, const Text& old_code, const Text& new_code,
                   const std::array<int16_t, 1000>& moved_exchange)
    : layout_(layout), scratch_(std::make_unique<ProgramState>()) {
  scratch_->OldAreaCode = old_code;
  scratch_->NewAreaCode = new_code;
  scratch_->MovedExchange = moved_exchange;
}

UndoRule::~UndoRule() = default;

std::vector<uint8_t> UndoRule::AsUpdated(std::span<const uint8_t> record) const {
  // Although const, this writes through scratch_, so two calls on one UndoRule must not overlap.
  ProgramState& state = *scratch_;
  const std::size_t size = std::min(record.size(), state.DataSegment.size());
  // The record loop reads a record into RecordBuffer and looks no further than its fields.
  const std::size_t reach = layout_.data_position + layout_.phone_width;
  // Clears what an earlier, longer record may have left, so fields past the end of a short record
  // read as zeros.
  std::fill_n(state.DataSegment.begin(), std::min(state.DataSegment.size(), size + reach), 0);
  std::copy_n(record.begin(), size, state.DataSegment.begin());
  state.RecordLength = static_cast<int16_t>(size);
  if (LeadingValue(state) != 0) return {};

  state.FieldPosition = static_cast<int16_t>(layout_.name_position);
  state.FieldMaximum = static_cast<int16_t>(layout_.name_width);
  ExtractField(state);
  if (state.FieldLength < 1) return {};

  std::vector<uint8_t> updated(record.begin(), record.begin() + size);
  bool moved = false;
  std::vector<std::pair<std::size_t, PhoneText>> phones;
  for (const std::size_t position : {layout_.voice_position, layout_.data_position}) {
    state.FieldPosition = static_cast<int16_t>(position);
    state.FieldMaximum = static_cast<int16_t>(layout_.phone_width);
    ExtractField(state);
    PhoneText phone;
    phone.Set(state.FieldText);
    // MovePhone stands left of || so that the data phone is still converted when the voice phone
    // has already moved.
    moved = MovePhone(state, phone) == TRUE || moved;
    phones.emplace_back(position, phone);
  }
  if (!moved) return {};
  // Both phone text areas are written, except one whose length byte is too large to read.
  for (const auto& [position, phone] : phones) {
    // A 1-based length byte position is also the zero-based offset of the text: for 77, the length
    // byte is at offset 76 and the text at 77 to 90.
    if (position > size || record[position - 1] > layout_.phone_width) continue;
    const Span area = Clip(position, layout_.phone_width, size);
    std::memcpy(updated.data() + area.start, phone.view().data(), area.count);
  }
  return updated;
}

UndoDecision UndoRule::Decide(std::span<const uint8_t> backup,
                              std::span<const uint8_t> current) const {
  // Equal lengths let the spans clipped below serve both records.
  if (backup.size() != current.size() || current.empty()) return {UndoVerdict::kBeyondBackup, {}};
  const std::vector<uint8_t> updated = AsUpdated(backup);
  if (updated.empty()) return {UndoVerdict::kNotMoved, {}};
  const std::size_t size = current.size();
  if (!SameBytes(current, backup, Clip(layout_.name_position - 1, layout_.name_width + 1, size))) {
    return {UndoVerdict::kNameChanged, {}};
  }
  // A phone field is its length byte and its text area.
  const Span voice = Clip(layout_.voice_position - 1, layout_.phone_width + 1, size);
  const Span data = Clip(layout_.data_position - 1, layout_.phone_width + 1, size);
  const auto phones_equal = [&](std::span<const uint8_t> other) {
    return SameBytes(current, other, voice) && SameBytes(current, other, data);
  };
  if (phones_equal(updated)) {
    // Starting from the current record keeps changes made outside the phone fields since the
    // update.
    UndoDecision decision{UndoVerdict::kPutBack, {current.begin(), current.end()}};
    for (const Span field : {voice, data}) {
      std::copy_n(backup.begin() + field.start, field.count, decision.bytes.begin() + field.start);
    }
    return decision;
  }
  // Both phones must match the same side; one as updated and one as in the backup normally counts
  // as edited.
  if (phones_equal(backup)) return {UndoVerdict::kAlreadyUndone, {}};
  return {UndoVerdict::kPhoneEdited, {}};
}

}  // namespace zonefix
