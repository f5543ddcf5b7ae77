#include "record/undo_rule.h"

#include <algorithm>
#include <cstring>

#include "record/fields.h"
#include "state/padded_text.h"

namespace zonefix {

namespace {

// The bytes [start, start + count) of a record of `size` bytes, cut at its end.
struct Span {
  std::size_t start;
  std::size_t count;
};
Span Clip(std::size_t start, std::size_t count, std::size_t size) {
  if (start >= size) return {size, 0};
  return {start, std::min(count, size - start)};
}

// Whether `a` and `b` hold the same bytes in `span`.
bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b, Span span) {
  return std::equal(a.begin() + span.start, a.begin() + span.start + span.count,
                    b.begin() + span.start);
}

// Whether `current` is what a write of `updated` over `backup` leaves when it reaches the disk
// only in part: every byte outside the phone text areas `phones` is the backup's, and every
// byte inside them the backup's or the update's. All three are records of the same size.
bool TornWrite(std::span<const uint8_t> backup, std::span<const uint8_t> updated,
               std::span<const uint8_t> current, std::span<const Span> phones) {
  std::size_t at = 0;
  for (const Span area : phones) {
    if (!SameBytes(current, backup, {at, area.start - at})) return false;
    for (std::size_t i = area.start; i < area.start + area.count; ++i) {
      if (current[i] != backup[i] && current[i] != updated[i]) return false;
    }
    at = area.start + area.count;
  }
  return SameBytes(current, backup, {at, current.size() - at});
}

}  // namespace

bool MaybeTornPhone(const PhoneMove& move, std::string_view old_code, std::string_view new_code,
                    std::string_view phone) {
  if (phone.size() < 7 || old_code.size() != 3 || new_code.size() != 3) return false;
  const std::string_view code = phone.substr(0, 3);
  if (code == old_code || code == new_code) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (code[i] != old_code[i] && code[i] != new_code[i]) return false;
  }
  int exchange = 0;
  for (std::size_t i = 4; i < 7; ++i) {
    if (phone[i] < '0' || phone[i] > '9') return false;
    exchange = exchange * 10 + (phone[i] - '0');
  }
  return move.ExchangeMoves(exchange);
}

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
    case UndoVerdict::kTornWrite:
      return "mended: torn write";
  }
  return "";
}

std::vector<uint8_t> UndoRule::AsUpdated(std::span<const uint8_t> record) const {
  // The update reads the record's bytes only; the leading value of a record shorter than its
  // 4 bytes reads the missing ones as 0.
  uint8_t leading[4] = {};
  std::copy_n(record.begin(), std::min<std::size_t>(4, record.size()), leading);
  if (LeadingValue(leading) != 0) return {};
  if (FieldAt(record, kNameField).length < 1) return {};

  const std::size_t size = record.size();
  std::vector<uint8_t> updated(record.begin(), record.end());
  bool moved = false;
  std::array<PaddedText<kPhoneWidth>, 2> phones;
  const UserField fields[] = {kVoiceField, kDataField};
  for (std::size_t i = 0; i < 2; ++i) {
    phones[i].Set(FieldAt(record, fields[i]).text);
    if (move_.MoveShown(phones[i].data())) moved = true;
  }
  if (!moved) return {};
  // Both phone text areas are written, except one whose length byte is too large to read.
  for (std::size_t i = 0; i < 2; ++i) {
    const auto position = static_cast<std::size_t>(fields[i].position);
    if (position > size || record[position - 1] > kPhoneWidth) continue;
    const Span area = Clip(position, kPhoneWidth, size);
    std::memcpy(updated.data() + area.start, phones[i].view().data(), area.count);
  }
  return updated;
}

UndoDecision UndoRule::Decide(std::span<const uint8_t> backup,
                              std::span<const uint8_t> current) const {
  if (backup.size() != current.size() || current.empty()) return {UndoVerdict::kBeyondBackup, {}};
  const std::vector<uint8_t> updated = AsUpdated(backup);
  if (updated.empty()) return {UndoVerdict::kNotMoved, {}};
  const std::size_t size = current.size();
  const auto field_bytes = [size](const UserField& field) {
    return Clip(static_cast<std::size_t>(field.position - 1),
                static_cast<std::size_t>(field.maximum + 1), size);
  };
  if (!SameBytes(current, backup, field_bytes(kNameField))) {
    return {UndoVerdict::kNameChanged, {}};
  }
  // A phone field is its length byte and its text area.
  const Span voice = field_bytes(kVoiceField);
  const Span data = field_bytes(kDataField);
  const auto phones_equal = [&](std::span<const uint8_t> other) {
    return SameBytes(current, other, voice) && SameBytes(current, other, data);
  };
  const auto put_back = [&](UndoVerdict verdict) {
    UndoDecision decision{verdict, {current.begin(), current.end()}};
    for (const Span field : {voice, data}) {
      std::copy_n(backup.begin() + field.start, field.count, decision.bytes.begin() + field.start);
    }
    return decision;
  };
  if (phones_equal(updated)) return put_back(UndoVerdict::kPutBack);
  if (phones_equal(backup)) return {UndoVerdict::kAlreadyUndone, {}};
  // The text areas only: the update writes no length byte.
  const Span text_areas[] = {
      Clip(static_cast<std::size_t>(kVoiceField.position), kPhoneWidth, size),
      Clip(static_cast<std::size_t>(kDataField.position), kPhoneWidth, size)};
  if (TornWrite(backup, updated, current, text_areas)) return put_back(UndoVerdict::kTornWrite);
  return {UndoVerdict::kPhoneEdited, {}};
}

}  // namespace zonefix
